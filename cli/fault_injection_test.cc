// Faults from outside a batch run: writes that fail midway or kill the process, a target
// that cannot be written, inputs that vanish or are no files, a read error, a map that is a
// folder and an options file of garbage. Whatever happens, no input changes and no file
// under an output's final name is incomplete; the command line says what went wrong and
// ends with a status other than 0 where a file was not converted.
//
// The real executable runs where the fault can be arranged from outside (a file size
// limit set between fork and exec makes writes fail with EFBIG, or kills the process with
// SIGXFSZ); an input that vanishes after the folder was listed needs the engine's hook.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <thread>

#include "base/settings_file_cases.h"
#include "engine/batch.h"
#include "engine/test_support.h"

namespace tx8conv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kProgram = "N10 G1 X20 C1\r\nN20 G92 P2500\r\nN30 L1/40\r\n";
constexpr std::string_view kConverted = "N10 G1 X20 D1\r\nN20 G92 S2500\r\n(N30 L1/40)\r\n";

// `kProgram` `copies` times over.
std::string program(std::size_t copies) {
  std::string text;
  for (std::size_t i = 0; i < copies; ++i) text += kProgram;
  return text;
}

// `kConverted` `copies` times over: the conversion of program(copies).
std::string converted(std::size_t copies) {
  std::string text;
  for (std::size_t i = 0; i < copies; ++i) text += kConverted;
  return text;
}

// Every entry below a folder by its relative path: "file:" and the contents, "folder",
// "link:" and the target, or "other" (a FIFO, say). Links are not followed.
using Snapshot = std::map<std::string, std::string>;

// The contents of a file as a snapshot holds them: a long text by its size and hash, so
// that a failure does not print a megabyte.
std::string shown_contents(const std::string& bytes) {
  if (bytes.size() <= 1000) return bytes;
  return std::to_string(bytes.size()) + " bytes, hash " +
         std::to_string(std::hash<std::string>{}(bytes));
}

Snapshot snapshot(const fs::path& folder) {
  Snapshot entries;
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(folder, error))) return entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    const fs::file_status status = entry.symlink_status();
    if (fs::is_symlink(status)) {
      entries[name] = "link:" + fs::read_symlink(entry.path()).string();
    } else if (fs::is_directory(status)) {
      entries[name] = "folder";
    } else if (fs::is_regular_file(status)) {
      std::ifstream in(entry.path(), std::ios::binary);
      entries[name] = "file:" + shown_contents(std::string(std::istreambuf_iterator<char>(in), {}));
    } else {
      entries[name] = "other";
    }
  }
  return entries;
}

// `entries` without the temporary files of unfinished outputs (names that start with '.').
Snapshot without_temporaries(Snapshot entries) {
  std::erase_if(entries, [](const auto& entry) {
    return fs::path(entry.first).filename().string().starts_with('.');
  });
  return entries;
}

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// The error line of the command line for an entry that failed with `status`.
std::string failure_line(std::string_view input, ConvertStatus status) {
  return "Fehler: " + std::string(input) + ": " + std::string(describe(status)) + "\n";
}

// What the child process is put through.
struct Faults {
  rlim_t file_size_limit = RLIM_INFINITY;   // bytes any file of the process may reach
  bool ignore_file_size_signal = false;     // writes then fail with EFBIG instead of killing
  rlim_t open_files_limit = RLIM_INFINITY;  // descriptors the process may have open
  bool as_nobody = false;                   // run as the user "nobody" when started by root
};

struct Outcome {
  int status = -1;  // the exit status; -1 when a signal ended the process
  int signal = 0;   // the signal that ended it
  std::string err;  // the error stream
};

class FaultInjectionTest : public testing::Test {
 protected:
  fs::path work() const { return folder_.path() / "work"; }

  void SetUp() override {
    fs::create_directories(work() / "src");
    fs::create_directories(folder_.path() / "io");
  }

  // Writes `bytes` to `name` in the current folder of the runs.
  void write(const std::string& name, std::string_view bytes) const {
    std::ofstream(work() / name, std::ios::binary) << bytes;
  }

  // Runs tx8conv in the folder "work" with `args`, no standard input and `faults`.
  Outcome run(const std::vector<std::string>& args, const Faults& faults = {}) const {
    return finish(start(args, faults));
  }

  // Starts tx8conv as run() does and returns its process id, or -1.
  pid_t start(const std::vector<std::string>& args, const Faults& faults = {}) const {
    const std::string err_path = (folder_.path() / "io" / "err").string();
    const std::string work_path = work().string();
    std::vector<std::string> words = {TX8CONV_EXE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
      ADD_FAILURE() << "fork failed";
      return pid;
    }
    if (pid == 0) {
      // Only async-signal-safe calls between fork and exec.
      if (faults.file_size_limit != RLIM_INFINITY) {
        const rlimit limit{faults.file_size_limit, faults.file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
      }
      if (faults.open_files_limit != RLIM_INFINITY) {
        const rlimit limit{faults.open_files_limit, faults.open_files_limit};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
      }
      if (faults.as_nobody && getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        _exit(126);
      signal(SIGXFSZ, faults.ignore_file_size_signal ? SIG_IGN : SIG_DFL);
      alarm(120);  // a run that hangs, on a FIFO say, is ended instead of stopping the suite
      const int in = open("/dev/null", O_RDONLY);
      const int out = open("/dev/null", O_WRONLY);
      const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0 || chdir(work_path.c_str()) != 0) _exit(126);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }

  // Waits for the tx8conv started as `pid` and tells how it ended.
  Outcome finish(pid_t pid) const {
    if (pid < 0) return {};
    const std::string err_path = (folder_.path() / "io" / "err").string();
    Outcome outcome;
    int wait_status = 0;
    EXPECT_EQ(waitpid(pid, &wait_status, 0), pid);
    if (WIFEXITED(wait_status)) outcome.status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) outcome.signal = WTERMSIG(wait_status);
    std::ifstream in(err_path, std::ios::binary);
    outcome.err.assign(std::istreambuf_iterator<char>(in), {});
    return outcome;
  }

  // The arguments of a quiet run from "src" to `target` that says everything itself.
  static std::vector<std::string> args(const std::string& target = "out") {
    return {"-s",       "src", "-t",       target, "-m",        "*.CNC", "-e", "CN1",
            "--prefix", "",    "--suffix", "",     "--missing", "skip",  "-q"};
  }

  TempFolder folder_;
};

TEST_F(FaultInjectionTest, AWriteThatFailsNeverLeavesAnIncompleteOutput) {
  struct Case {
    std::string_view name;
    std::size_t copies;  // of the program in B.CNC, the file whose output hits the limit
    rlim_t limit;
    bool killed;      // SIGXFSZ left at its default: the process dies at the failing write
    bool old_output;  // out/B.CN1 holds an earlier conversion, which must survive
  };
  const Case cases[] = {
      {"a write fails midway", 20000, 100000, false, false},
      {"the write at closing fails", 60, 2000, false, false},
      {"a failed write keeps the earlier output", 20000, 100000, false, true},
      {"killed midway", 20000, 100000, true, false},
      {"killed midway, the earlier output survives", 20000, 100000, true, true},
      {"killed at closing", 60, 2000, true, false},
  };
  constexpr std::string_view kEarlierOutput = "N10 G1 X20 D1\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(work());
    fs::create_directories(work() / "src");
    fs::create_directories(work() / "out");
    write("src/A.CNC", kProgram);
    write("src/B.CNC", program(c.copies));
    write("src/C.CNC", kProgram);
    if (c.old_output) write("out/B.CN1", kEarlierOutput);
    const Snapshot inputs = snapshot(work() / "src");

    const Outcome o = run(args(), {c.limit, !c.killed});

    EXPECT_EQ(snapshot(work() / "src"), inputs);
    Snapshot expected = {{"A.CN1", "file:" + std::string(kConverted)}};
    if (c.old_output) expected["B.CN1"] = "file:" + std::string(kEarlierOutput);
    const Snapshot outputs = snapshot(work() / "out");
    if (c.killed) {
      EXPECT_EQ(o.signal, SIGXFSZ);
      // A killed process cannot clean up: its temporary file may stay, never a final name.
      // A.CN1 may die with it too, when it was converted ahead and not yet given its name.
      const Snapshot present = without_temporaries(outputs);
      if (!present.contains("A.CN1")) expected.erase("A.CN1");
      EXPECT_EQ(present, expected);
    } else {
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.err, failure_line("src/B.CNC", ConvertStatus::kWriteFailed));
      expected["C.CN1"] = "file:" + std::string(kConverted);
      EXPECT_EQ(outputs, expected);
    }
  }
}

TEST_F(FaultInjectionTest, ATargetThatCannotBeWrittenIsReported) {
  struct Case {
    std::string_view name;
    std::string target;
    std::function<void(const fs::path& work)> arrange;
    int status;
    std::string message;
    Snapshot added;  // entries that the run adds below "work"
  };
  const Case cases[] = {
      {"target folder beneath a regular file",
       "blocker/out",
       [](const fs::path& work) { std::ofstream(work / "blocker") << "x"; },
       2,
       "Zielverzeichnis \"blocker/out\":\nDas angegebene Verzeichnis ist ungültig.\n",
       {}},
      {"output name taken by a folder",
       "out",
       [](const fs::path& work) {
         fs::create_directories(work / "out" / "A.CN1");
         std::ofstream(work / "out" / "A.CN1" / "inside") << "kept";
       },
       1,
       failure_line("src/A.CNC", ConvertStatus::kWriteFailed),
       {{"out/B.CN1", "file:" + std::string(kConverted)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(work());
    fs::create_directories(work() / "src");
    write("src/A.CNC", kProgram);
    write("src/B.CNC", kProgram);
    c.arrange(work());
    Snapshot expected = snapshot(work());

    const Outcome o = run(args(c.target));

    EXPECT_EQ(o.status, c.status);
    EXPECT_TRUE(contains(o.err, c.message)) << o.err;
    expected.insert(c.added.begin(), c.added.end());
    EXPECT_EQ(snapshot(work()), expected);
  }
}

TEST_F(FaultInjectionTest, InputsThatAreNoReadableFilesFailAndStayAsTheyWere) {
  struct Case {
    std::string_view name;
    std::function<void(const fs::path& entry)> make;
    ConvertStatus status;
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& p) { fs::create_directory(p); },
       ConvertStatus::kInputOpenFailed},
      {"a link to a folder",
       [](const fs::path& p) {
         fs::create_directory(p.parent_path() / "folder");
         fs::create_directory_symlink("folder", p);
       },
       ConvertStatus::kInputOpenFailed},
      {"a link to nothing", [](const fs::path& p) { fs::create_symlink("gone", p); },
       ConvertStatus::kInputOpenFailed},
      {"a FIFO, which would block a reader for ever",
       [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       ConvertStatus::kInputOpenFailed},
      // Reading a process's memory at address 0 fails with EIO: a read error from the start.
      {"a file whose reading fails",
       [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); },
       ConvertStatus::kReadFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(work());
    fs::create_directories(work() / "src");
    write("src/A.CNC", kProgram);
    c.make(work() / "src" / "X.CNC");
    write("src/Z.CNC", kProgram);
    Snapshot expected = snapshot(work());

    const Outcome o = run(args());

    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, failure_line("src/X.CNC", c.status));
    expected.insert({{"out", "folder"},
                     {"out/A.CN1", "file:" + std::string(kConverted)},
                     {"out/Z.CN1", "file:" + std::string(kConverted)}});
    EXPECT_EQ(snapshot(work()), expected);
  }
}

TEST_F(FaultInjectionTest, AMapThatIsAFolderIsRefusedBeforeAnythingIsWritten) {
  write("src/A.CNC", "N10 G71 A12\r\n");
  fs::create_directories(work() / "mapdir" / "inner");
  const Snapshot before = snapshot(work());
  std::vector<std::string> words = args();
  words.insert(words.end(), {"--map", "mapdir"});

  const Outcome o = run(words);

  EXPECT_EQ(o.status, 2);
  EXPECT_TRUE(contains(o.err, "Die Zuordnungsdatei \"mapdir\" ist keine lesbare Datei.")) << o.err;
  EXPECT_EQ(snapshot(work()), before);
}

TEST_F(FaultInjectionTest, AnOptionsFileOfGarbageIsReported) {
  std::mt19937 bytes(20240611);  // the same garbage on every run
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>(bytes() & 0xFF);
  using namespace std::string_literals;
  struct Case {
    std::string_view name;
    std::string options;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"random bytes", garbage, 2,
       "Das Quellverzeichnis \"C:\\\" ist nicht vorhanden.\nBitte überprüfen Sie die Angaben.\n"},
      {"a section with an undecodable prefix among random bytes",
       garbage +
           "\r\n[opt]\r\nIDD_KONVALT=src\r\nIDD_KONVNEU=out\r\n"
           "IDD_KONVPRAEFIX=(300)\x01\xff\r\n" +
           garbage,
       2, "Die Zeichenfolge am Anfang der neuen Datei \"(300)"},
      {"folders holding zero bytes", "[opt]\r\nIDD_KONVALT=src\0junk\r\nIDD_KONVNEU=out\0\r\n"s, 0,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(work());
    fs::create_directories(work() / "src");
    write("src/A.CNC", kProgram);
    write("konvkonf.cfg", c.options);
    const Snapshot before = snapshot(work());

    const Outcome o = run({"-q"});

    EXPECT_EQ(o.status, c.status);
    EXPECT_TRUE(contains(o.err, c.message)) << o.err;
    if (c.status == 2) {
      EXPECT_EQ(snapshot(work()), before) << "a failed check writes nothing";
    } else {
      // A value ends at its zero byte, as in a character buffer: "src" is converted to "out".
      EXPECT_TRUE(fs::is_regular_file(work() / "out" / "A.CN1"));
    }
  }
}

// `count` programs A000.CNC, A001.CNC, ... in "src", each `copies` times kProgram, and an
// earlier output of each in "out" when `old_outputs`.
void write_folder(const fs::path& work, std::size_t count, std::size_t copies, bool old_outputs) {
  fs::remove_all(work);
  fs::create_directories(work / "src");
  fs::create_directories(work / "out");
  const std::string text = program(copies);
  for (std::size_t i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "A%03zu", i);
    std::ofstream(work / "src" / (std::string(name) + ".CNC"), std::ios::binary) << text;
    if (old_outputs) std::ofstream(work / "out" / (std::string(name) + ".CN1")) << "old\r\n";
  }
}

// The names in `folder` that the program uses for its temporary files.
std::vector<std::string> temporaries_in(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(".tx8conv-"))
      found.push_back(entry.path().filename().string());
  return found;
}

// With a low limit of open files, the workers must change nothing: every file is
// converted, as on one thread.
TEST_F(FaultInjectionTest, ALimitOfOpenFilesChangesNothingWithWorkers) {
  for (const rlim_t limit : {rlim_t{12}, rlim_t{20}, rlim_t{64}}) {
    SCOPED_TRACE(testing::Message() << "limit " << limit);
    std::vector<Snapshot> outputs;
    for (const char* threads : {"0", "2", "8"}) {
      write_folder(work(), 60, 50, true);
      std::vector<std::string> arguments = args();
      arguments.insert(arguments.end(), {"--threads", threads});
      const Outcome o = run(arguments, {.open_files_limit = limit});
      EXPECT_EQ(o.status, 0) << threads << " threads: " << o.err;
      outputs.push_back(snapshot(work() / "out"));
    }
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_EQ(outputs[2], outputs[0]);
    EXPECT_EQ(outputs[0].size(), 60u);
    EXPECT_EQ(outputs[0].begin()->second, "file:" + shown_contents(converted(50)));
  }
}

// Ctrl-C or kill at any moment of a run: the run ends with 130 or 143 (or 0 when it was
// done), no temporary file stays, and every output is the earlier one or complete.
TEST_F(FaultInjectionTest, AnInterruptLeavesOnlyCompleteOutputsAndNoTemporaryFile) {
  std::mt19937 random(20261213);
  for (int round = 0; round < 24; ++round) {
    const int signal_number = round % 2 ? SIGTERM : SIGINT;
    const char* threads = round % 3 ? "2" : "0";
    SCOPED_TRACE(testing::Message() << "round " << round << ", signal " << signal_number << ", "
                                    << threads << " threads");
    write_folder(work(), 300, 40, true);
    std::vector<std::string> arguments = args();
    arguments.insert(arguments.end(), {"--threads", threads});
    const pid_t pid = start(arguments);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
    kill(pid, signal_number);
    const Outcome o = finish(pid);

    EXPECT_TRUE(o.status == 128 + signal_number || o.status == 0 ||
                (o.status == -1 && o.signal == signal_number))  // before the handler was set
        << "status " << o.status << ", signal " << o.signal << ": " << o.err;
    if (o.status == 128 + signal_number) {
      EXPECT_TRUE(o.err.find("durch das Signal") != std::string::npos) << o.err;
    }
    EXPECT_EQ(temporaries_in(work() / "out"), std::vector<std::string>());
    const std::string complete = "file:" + shown_contents(converted(40));
    for (const auto& [name, contents] : snapshot(work() / "out"))
      EXPECT_TRUE(contents == "file:old\r\n" || contents == complete) << name;
  }
}

// A run removes the temporary files that killed runs left in its target folder, but none
// that a running process holds, and never converts one.
TEST_F(FaultInjectionTest, LeftoverTemporaryFilesAreRemovedAndNeverConverted) {
  write_folder(work(), 2, 1, false);
  const fs::path out = work() / "out";
  const std::string dead = ".tx8conv-999999999-17.tmp";  // no process has that number
  const std::string running = ".tx8conv-" + std::to_string(getpid()) + "-18.tmp";
  const std::string locked = ".tx8conv-999999998-19.tmp";
  for (const std::string& name : {dead, running, locked}) std::ofstream(out / name) << kProgram;
  std::ofstream(work() / "src" / dead) << kProgram;  // in the source folder, under any mask
  const int held = open((out / locked).c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  std::vector<std::string> arguments = args();
  arguments[5] = "*";
  const Outcome o = run(arguments);
  close(held);

  EXPECT_EQ(o.status, 0) << o.err;
  std::vector<std::string> left = temporaries_in(out);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{running, locked}));
  EXPECT_TRUE(fs::exists(work() / "src" / dead));
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 4);
}

// A source folder that cannot be read is refused before anything is written, as a missing
// one is.
TEST_F(FaultInjectionTest, AnUnreadableSourceFolderIsRefusedAndNothingIsCreated) {
  write("src/A.CNC", kProgram);
  fs::permissions(folder_.path(), fs::perms::all);
  fs::permissions(work(), fs::perms::all);
  fs::permissions(folder_.path() / "io", fs::perms::all);
  fs::permissions(work() / "src", fs::perms::none);
  const Outcome o = run(args("new"), {.as_nobody = true});
  fs::permissions(work() / "src", fs::perms::owner_all);
  EXPECT_EQ(o.status, 2) << o.err;
  EXPECT_NE(o.err.find("kann nicht gelesen werden"), std::string::npos) << o.err;
  EXPECT_FALSE(fs::exists(work() / "new"));
}

// On a small real file system, outputs that replace earlier ones fit one at a time; the
// workers must not make them fail.
TEST_F(FaultInjectionTest, AFullDiskChangesNothingWithWorkers) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  const fs::path disk = folder_.path() / "disk";
  fs::create_directories(disk);
  if (mount("tx8conv-test", disk.c_str(), "tmpfs", 0, "size=2400k") != 0)
    GTEST_SKIP() << "no tmpfs could be mounted here: " << std::strerror(errno);
  struct Unmount {
    const fs::path& at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};

  std::vector<std::pair<int, Snapshot>> results;
  for (const char* threads : {"0", "2"}) {
    write_folder(work(), 10, 4800, false);  // outputs of 206 kB
    fs::remove_all(disk / "out");
    fs::create_directories(disk / "out");
    for (const auto& entry : fs::directory_iterator(work() / "src"))
      std::ofstream(disk / "out" / entry.path().filename().replace_extension("CN1"))
          << converted(4800) << "earlier";  // 2 MB of earlier outputs: one more fits, not two
    std::vector<std::string> arguments = args((disk / "out").string());
    arguments.insert(arguments.end(), {"--threads", threads});
    const Outcome o = run(arguments);
    results.emplace_back(o.status, snapshot(disk / "out"));
    EXPECT_EQ(o.status, 0) << threads << " threads: " << o.err;
  }
  EXPECT_EQ(results[1], results[0]);
}

// A settings file that the run does not read: a FIFO would hang it for ever (also with
// every option given), a link to /dev/zero exhaust its memory, a huge file cost seconds. A
// named options file and any map that is there but not read end the run before anything
// is written; the usual options file gives a warning, and the run goes on with the defaults.
TEST_F(FaultInjectionTest, SettingsFilesThatAreNotReadNeitherHangNorExhaustTheRun) {
  struct Place {
    std::string_view name;
    std::string file;      // in the current folder of the run
    std::string option;    // that names it; empty: the usual file
    std::string contents;  // usable contents
    std::size_t largest_size;
  };
  const std::string map = "[Subroutines]\r\nanz=1\r\n[TX8]\r\nsub1=12\r\n[TX8D]\r\nsub1=912\r\n";
  const std::string options = "[opt]\r\nIDD_KONVM40M41=0\r\n";
  const Place places[] = {
      {"options file named by --options", "other.cfg", "--options", options, 1 << 20},
      {"the usual options file", "konvkonf.cfg", "", options, 1 << 20},
      {"map named by --map", "given.ini", "--map", map, 4 << 20},
      {"the usual map", "Varsik.INI", "", map, 4 << 20},
  };
  // What the error stream says after the file's name, by how the file reads.
  const std::map<SmallFileStatus, std::string> problems = {
      {SmallFileStatus::kMissing, " ist nicht vorhanden"},
      {SmallFileStatus::kNotAFile,
       " ist keine lesbare Datei.\nEin Verzeichnis, eine Pipe oder ein Gerät wird nicht gelesen."},
      {SmallFileStatus::kUnreadable, " kann nicht gelesen werden."},
  };
  for (const Place& place : places) {
    const bool is_map = place.file.ends_with(".ini") || place.file.ends_with(".INI");
    for (const SettingsFileCase& c :
         settings_file_cases(place.contents, "; padding\r\n", place.largest_size)) {
      SCOPED_TRACE(std::string(place.name) + ": " + c.name);
      if (!c.skipped.empty()) {
        std::cout << "  skipped " << c.name << ": " << c.skipped << "\n";
        continue;
      }
      fs::remove_all(work());
      fs::create_directories(work() / "src");
      write("src/A.CNC", kProgram);
      c.make(work() / place.file);
      const Snapshot before = snapshot(work());
      std::vector<std::string> words = args();
      if (!place.option.empty()) words.insert(words.end(), {place.option, place.file});

      const Outcome o = run(words);

      const bool read = c.status == SmallFileStatus::kRead;
      const bool missing = c.status == SmallFileStatus::kMissing;
      const bool refused = is_map ? !read && !missing : !read && !place.option.empty();
      const std::string problem =
          c.status == SmallFileStatus::kTooLarge
              ? " ist mit mehr als " + std::to_string(place.largest_size >> 20) + " MiB zu groß."
              : (read ? "" : problems.at(c.status));
      EXPECT_EQ(o.signal, 0) << "a run that hangs is ended by its alarm";
      if (refused) {
        EXPECT_EQ(o.status, 2);
        EXPECT_TRUE(contains(o.err, place.file + "\"" + problem)) << o.err;
        EXPECT_EQ(contains(o.err, "\nBitte überprüfen Sie die Angaben.\n"), !missing) << o.err;
        EXPECT_EQ(snapshot(work()), before) << "nothing is written";
        continue;
      }
      EXPECT_EQ(o.status, 0) << o.err;
      const bool warned = !read && !missing && !is_map;
      EXPECT_EQ(contains(o.err, "Für die Optionen, die nicht angegeben sind, gelten die Vorgaben."),
                warned)
          << o.err;
      if (warned) {
        EXPECT_TRUE(contains(o.err, "Warnung: Die Optionsdatei \"")) << o.err;
        EXPECT_TRUE(contains(o.err, place.file + "\"" + problem)) << o.err;
      }
      EXPECT_EQ(snapshot(work() / "out"), (Snapshot{{"A.CN1", "file:" + std::string(kConverted)}}));
    }
  }
}

// Records what the run shows, answers every question No, and lets a test act when the run
// names the file that it converts next.
class RecordingFrontEnd : public RunFrontEnd {
 public:
  void show_progress(std::string_view input_path, std::size_t, std::size_t) override {
    if (before_conversion) before_conversion(fs::path(input_path));
  }
  void show_message(std::string_view text) override { messages.emplace_back(text); }
  bool ask_yes_no(std::string_view text) override {
    questions.emplace_back(text);
    return false;
  }
  void file_finished(const FileOutcome& outcome) override { outcomes.push_back(outcome); }
  void request_missing_parameters(PartingParameters& parting) override {
    parting.abort_file = true;
  }

  std::function<void(const fs::path& input)> before_conversion;
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  std::vector<FileOutcome> outcomes;
};

TEST(VanishingInputTest, AnInputGoneAfterTheListingFailsAloneAndTheRunGoesOn) {
  struct Case {
    std::string_view name;
    std::function<void(const fs::path& input)> act;
  };
  const Case cases[] = {
      {"deleted", [](const fs::path& input) { fs::remove(input); }},
      {"replaced by a folder",
       [](const fs::path& input) {
         fs::remove(input);
         fs::create_directory(input);
       }},
      {"replaced by a link to nothing",
       [](const fs::path& input) {
         fs::remove(input);
         fs::create_symlink("gone", input);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    fs::create_directories(folder.path() / "src");
    fs::create_directories(folder.path() / "out");
    for (const char* name : {"A.CNC", "B.CNC", "C.CNC"})
      std::ofstream(folder.path() / "src" / name, std::ios::binary) << kProgram;
    RecordingFrontEnd front_end;
    front_end.before_conversion = [&](const fs::path& input) {
      if (input.filename() == "B.CNC") c.act(input);
    };
    ConversionRun run;
    run.source_folder = folder / "src";
    run.file_mask = "*.CNC";
    run.target_folder = folder / "out";
    run.new_extension = "CN1";
    run.worker_threads = 0;  // B must vanish before it is read, not after a worker read it

    const BatchSummary summary = run_batch(run, front_end);

    EXPECT_EQ(summary.converted, 2u);
    EXPECT_EQ(summary.failed, 1u);
    ASSERT_EQ(front_end.outcomes.size(), 3u);
    EXPECT_EQ(front_end.outcomes[1].status, ConvertStatus::kInputOpenFailed);
    EXPECT_EQ(front_end.questions, std::vector<std::string>{error_question(
                                       "B.CNC", describe(ConvertStatus::kInputOpenFailed))});
    EXPECT_EQ(front_end.messages, std::vector<std::string>{std::string(kRunSucceededMessage)});
    const Snapshot expected = {{"A.CN1", "file:" + std::string(kConverted)},
                               {"C.CN1", "file:" + std::string(kConverted)}};
    EXPECT_EQ(snapshot(folder.path() / "out"), expected);
  }
}

}  // namespace
}  // namespace tx8conv
