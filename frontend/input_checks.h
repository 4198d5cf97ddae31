// The checks that a run's inputs pass before anything is saved or converted, and their
// messages, shared by the dialog program and the command line.
//
// Texts are UTF-8; "\r" in a message starts a new line in a message box.
#ifndef TX8CONV_FRONTEND_INPUT_CHECKS_H_
#define TX8CONV_FRONTEND_INPUT_CHECKS_H_

#include <string>
#include <string_view>

namespace tx8conv {

// The file mask holds a character that no file name can hold.
inline constexpr std::string_view kInvalidMaskMessage =
    "Die Dateimaske ist ungültig.\rDie Zeichen \\/:\"<>| dürfen nicht verwendet werden.";
// The extension holds a forbidden character.
inline constexpr std::string_view kInvalidExtensionMessage =
    "Die Dateierweiterung ist ungültig.\rDie Zeichen \\/:*?\"<>| dürfen nicht verwendet "
    "werden.";
// The extension is empty or longer than three characters.
inline constexpr std::string_view kExtensionLengthMessage =
    "Die Dateierweiterung ist ungültig.\rSie muss aus 1 bis 3 Zeichen bestehen.";
// Asked, with the folder text as caption, when the target folder is not there.
inline constexpr std::string_view kCreateFolderQuestion =
    "Das Verzeichnis ist nicht vorhanden.\rWollen Sie dieses erstellen ?";
// Shown, with the folder text as caption, when the target folder could not be created.
inline constexpr std::string_view kInvalidFolderMessage =
    "Das angegebene Verzeichnis ist ungültig.\rBitte überprüfen Sie die Angaben.";

// True unless `mask` holds one of \ / : " < > |. Wildcards and an empty mask pass.
bool is_valid_mask(std::string_view mask);

// What is wrong with `extension`, as the message that names it: one of \ / : * ? " < > |
// (they must go whatever its length), else a length other than 1 to 3 characters (not
// bytes); empty when it is valid.
std::string_view extension_problem(std::string_view extension);

// True when the folder named by `folder` exists. An empty text names no folder.
bool folder_exists(const std::string& folder);

// Creates the folder named by `folder`, whose parent must exist. Returns false when that
// fails, also when the name is already taken.
bool create_folder(const std::string& folder);

// The process's current folder with a folder separator at its end.
std::string startup_folder();

}  // namespace tx8conv

#endif  // TX8CONV_FRONTEND_INPUT_CHECKS_H_
