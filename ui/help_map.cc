/*
 * Maps the main dialog's control ids to help context numbers and gives each context its German
 * topic text. help_context walks kHelpContextMap until it meets the pair whose control id is 0,
 * and help_topic turns the found context into text through a switch, so a control leads to its
 * topic in two steps. Context 0, returned for a control without an entry, has no case and so
 * yields an empty topic.
 */
#include "ui/help_map.h"

#include "ui/dialog_layouts.h"

namespace tx8conv {

// Eleven pairs and the {0, 0} end pair, which must stay last: the lookup stops at the first zero
// id, so a pair placed after it is never found. The progress label and the progress line share
// context 1009 and so show one topic. The count 12 must match the declaration in the header.
const std::array<HelpContextEntry, 12> kHelpContextMap = {{
    {kSourceFolderField, 1000},
    {kBrowseSourceButton, 1001},
    {kFileMaskField, 1002},
    {kTargetFolderField, 1003},
    {kBrowseTargetButton, 1004},
    {kExtensionField, 1005},
    {kPrefixField, 1006},
    {kSuffixField, 1007},
    {kRemoveM40M41Box, 1008},
    {kProgressLabel, 1009},
    {kProgressLine, 1009},
    {0, 0},
}};

std::uint32_t help_context(int control_id) {
  for (const HelpContextEntry& entry : kHelpContextMap) {
    if (entry.control_id == 0) break;
    // The stored ids are small positive numbers, so the cast keeps their value and kNoId (-1)
    // matches no entry. For example, help_context(124) passes ten entries, matches the eleventh
    // and gives 1009.
    if (static_cast<int>(entry.control_id) == control_id) return entry.context;
  }
  return 0;
}

std::string_view help_topic(std::uint32_t context) {
  switch (context) {
    case 1000:
      return "Quellverzeichnis\n\nDer Ordner, dessen Dateien konvertiert werden. Ein relativer "
             "Pfad gilt ab dem Ordner, in dem das Programm gestartet wurde. Gibt es den Ordner "
             "nicht, geschieht bei „OK / Konvertieren“ nichts.";
    case 1001:
      return "Ändern (Quellverzeichnis)\n\nÖffnet die Ordnerauswahl, beginnend beim Ordner im "
             "Feld darüber. Der gewählte Ordner ersetzt den Text des Feldes; „Abbrechen“ lässt "
             "das Feld unverändert.";
    case 1002:
      return "Dateimaske\n\nWählt die zu konvertierenden Dateien des Quellverzeichnisses aus. "
             "„*“ steht für beliebig viele Zeichen, „?“ für genau ein Zeichen, z.B. *.CNC. Die "
             "Zeichen \\ / : \" < > | sind nicht erlaubt.";
    case 1003:
      return "Zielverzeichnis\n\nDer Ordner, in den die konvertierten Dateien geschrieben werden. "
             "Fehlt er, bietet das Programm an, ihn anzulegen. Vorhandene Dateien gleichen Namens "
             "werden überschrieben.";
    case 1004:
      return "Ändern (Zielverzeichnis)\n\nÖffnet die Ordnerauswahl, beginnend beim Ordner im "
             "Feld darüber. Der gewählte Ordner ersetzt den Text des Feldes; „Abbrechen“ lässt "
             "das Feld unverändert.";
    case 1005:
      return "Neue Dateierweiterung\n\nEin bis drei Zeichen ohne Punkt. Sie ersetzt die alte "
             "Erweiterung, wenn diese höchstens drei Zeichen hat, sonst wird sie an den Namen "
             "angehängt: TEIL.CNC wird mit CN1 zu TEIL.CN1.";
    case 1006:
      return "Zeichenfolge am Anfang\n\nWird an den Anfang jeder neuen Datei geschrieben. "
             "„(nnn)“ steht für das Zeichen mit dem Dezimalcode nnn (0 bis 255), z.B. (37) für %, "
             "(10) für einen Zeilenwechsel; „((“ und „))“ stehen für eine Klammer. Eine ungültige "
             "Angabe wird gespeichert, aber nicht geschrieben.";
    case 1007:
      return "Zeichenfolge am Ende\n\nWird an das Ende jeder neuen Datei geschrieben. „(nnn)“ "
             "steht für das Zeichen mit dem Dezimalcode nnn (0 bis 255), „((“ und „))“ stehen "
             "für eine Klammer. Eine ungültige Angabe wird gespeichert, aber nicht geschrieben.";
    case 1008:
      return "M40 und M41 entfernen\n\nIst das Feld angekreuzt, werden die Befehle M40 und M41 "
             "für den Drehzahlbereich nicht in die neuen Dateien übernommen.";
    case 1009:
      return "Fortlauf der Konvertierung\n\nZeigt während der Konvertierung den vollständigen "
             "Pfad der Datei, die gerade bearbeitet wird.";
    default:
      return {};
  }
}

}  // namespace tx8conv
