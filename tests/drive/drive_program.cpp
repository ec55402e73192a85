/*
 * Sets up a private home, a fake cloud and a bus simulator, runs the application in this process
 * against them, and tears them down again. The constructor fills the home, points the environment
 * at it and starts the simulator, whose port goes into the environment too. All of that has to be
 * in place before start() launches the application, which reads its surroundings from there.
 * Questions to the simulated devices go out as command lines on the simulator's input, and their
 * answers are picked out of its collected output. A restarted process reuses the kept home and its
 * cloud.json, so it owns neither folder nor cloud.
 */
#include "drive/drive_program.h"

#include <QApplication>
#include <QProcessEnvironment>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "application/startup/app_entry.h"
#include "hostlink/user_account_info.h"
#include "infrastructure/sync_agent/sync_agent_controller_impl.h"
#include "platform/task_store.h"
#include "support/event_loop.h"

namespace halvex::drive {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Set before the application is launched and not reset, so a start that fails uses up the
// process's one start as well.
bool gStarted = false;

// A missing file reads as an empty string: the stream does not open and the iterators meet at
// once. launched() relies on this before the first launch is recorded.
std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Splits a shell command line the way bash does for plain words and quoted strings.
std::vector<std::string> shellWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  // The quote character that is open, or 0 outside quotes. Inside quotes a blank, a '>' and the
  // other kind of quote are plain characters: --name "a b" 'c>d' gives the three words --name, a b
  // and c>d. Variables and backslashes are not interpreted.
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      else word += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      // An opening quote begins a word by itself, so "" yields an empty argument instead of
      // vanishing.
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else if (c == '>') {
      break;  // the output redirection ends the command's words
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// A program of the same name in the test home's bin folder, which only writes down how it was
// called: the help road's launches start nothing real.
void writeStandInLauncher(const fs::path& bin, const std::string& name, const fs::path& record) {
  // The script appends, so repeated launches gather in the record in the order they happened, one
  // line each with the name and the arguments joined by blanks. It needs the execute permission
  // set below, or the search through PATH would pass over it.
  const fs::path path = bin / name;
  std::ofstream(path) << "#!/bin/sh\necho \"" << name << " $*\" >> '" << record.string() << "'\n";
  fs::permissions(path, fs::perms::owner_all);
}

}  // namespace

// Joins the simulator's command from the script into one line, splits it into words and drops the
// first, the program itself. The caller starts the binary of its own build folder with the rest.
std::vector<std::string> busArgumentsOfRunScript(const fs::path& script) {
  std::istringstream lines(readFile(script));
  std::string line, command;
  bool inCommand = false;
  while (std::getline(lines, line)) {
    // Lines are skipped until one holds the simulator's path followed by its closing quote; from
    // then on the lines are taken as they come, whatever they hold.
    if (!inCommand && line.find("tools/qvbus_simulator/qvbus_simulator\"") == std::string::npos) continue;
    inCommand = true;
    // A trailing backslash continues the command on the next line. It is cut off and a blank put
    // in its place, so the last word of one line does not run into the first of the next. The
    // first line without one ends the command.
    const bool continues = !line.empty() && line.back() == '\\';
    command += (continues ? line.substr(0, line.size() - 1) : line) + " ";
    if (!continues) break;
  }
  auto words = shellWords(command);
  // No command found gives no words, and the program's name without arguments gives one; both
  // count as an error, so the simulator does not start without devices unnoticed.
  if (words.size() < 2) throw std::runtime_error("no bus simulator command in " + script.string());
  words.erase(words.begin());
  return words;
}

// A first half creates its home and cloud; a second half takes over the home named in the
// environment and leaves dir_ and cloud_ empty, which the destructor and cloud() rely on. The
// environment and the bus are set up alike for both.
DriveProgram::DriveProgram() {
  if (restarted()) {
    home_ = fs::path(std::getenv(kKeptHomeVariable));
    if (!fs::exists(home_ / "cloud.json")) throw std::runtime_error("the kept home " + home_.string() + " has no cloud.json");
  } else {
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid()) throw std::runtime_error("no temporary folder");
    home_ = fs::path(dir_->path().toStdString());
    fs::create_directories(home_ / "bin");
    // The runtime folder gets mode 0700 below, since the XDG rules ask for a runtime folder that
    // its owner alone can access.
    for (const char* folder : {"data", "config", "cache", "Documents", "runtime", "labels"}) fs::create_directories(home_ / folder);
    ::chmod((home_ / "runtime").c_str(), 0700);
    for (const char* name : {"xdg-open", "x-terminal-emulator", "gio"})
      writeStandInLauncher(home_ / "bin", name, home_ / "launched.txt");

    cloud_ = std::make_unique<fake_cloud::FakeCloud>();
    const auto user = fake_cloud::FakeUser::demoInstaller();
    // The sign-in helpers type the constants of the header, so a demo user that differs is
    // reported here and not later as a puzzling failed sign-in.
    if (user.email != kUserEmail || user.password != kUserPassword) throw std::runtime_error("the drive's user is not the demo's");
    cloud_->addUser(user);
    cloud_->addGroupOfSize("group-1", 3, {"DEVICE_ADMIN"});
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the application or a second half reads it.
    std::ofstream(home_ / "cloud.json") << cloud_->clientConfiguration().dump(2) << "\n";
  }

  const std::string path = (home_ / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  const std::vector<std::pair<std::string, std::string>> environment = {
      {"HOME", home_.string()},
      {"XDG_DATA_HOME", (home_ / "data").string()},
      {"XDG_CONFIG_HOME", (home_ / "config").string()},
      {"XDG_CACHE_HOME", (home_ / "cache").string()},
      {"XDG_DOCUMENTS_DIR", (home_ / "Documents").string()},
      {"XDG_RUNTIME_DIR", (home_ / "runtime").string()},
      {"PATH", path},
      {"HALVEX_CLOUD_CONFIG", (home_ / "cloud.json").string()},
      {"HALVEX_SIMULATED_NFC_READER", "powerless"},
      {"HALVEX_SIMULATED_BLE_SCANNER", "1"},
      {"HALVEX_LABEL_PDF_FOLDER", (home_ / "labels").string()},
  };
  // Replaces the variables of this very process. That is why it comes before startBus() and
  // start(): the simulator inherits them as a child, and the application runs in this process.
  for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
  startBus();
}

// The simulator gets five seconds to end by itself before it is killed. A second half has no dir_
// and leaves the home in place, since it belongs to the first half, which is still waiting.
DriveProgram::~DriveProgram() {
  stopAgent();
  if (bus_.state() != QProcess::NotRunning) {
    bus_.terminate();
    if (!bus_.waitForFinished(5000)) bus_.kill();
  }
  if (dir_) removeHomeAfterThisProcess();
}

void DriveProgram::removeHomeAfterThisProcess() {
  // The program lives on in this process after the road, and logs into the home's data folder
  // until the process ends (its shutdown lines among them): the folder goes only once it has.
  dir_->setAutoRemove(false);
  QProcess remover;
  remover.setProgram(QStringLiteral("/bin/sh"));
  // With sh -c, the arguments after the script become $0 and $1: here this process's id and the
  // folder. kill -0 sends no signal and just tells whether the process exists, so the loop checks
  // once a second and deletes the folder afterwards.
  remover.setArguments({QStringLiteral("-c"), QStringLiteral("while kill -0 \"$0\" 2>/dev/null; do sleep 1; done; rm -rf -- \"$1\""),
                        QString::number(::getpid()), dir_->path()});
  // Without the null devices the detached shell would keep this process's output open, and whoever
  // reads that output to its end would wait for the shell too.
  remover.setStandardInputFile(QProcess::nullDevice());
  remover.setStandardOutputFile(QProcess::nullDevice());
  remover.setStandardErrorFile(QProcess::nullDevice());
  // If the shell cannot be started, removal goes back to QTemporaryDir, which deletes the folder
  // when dir_ is destroyed.
  if (!remover.startDetached()) dir_->setAutoRemove(true);
}

bool DriveProgram::canStart() { return !gStarted; }

std::string DriveProgram::launched() const { return readFile(home_ / "launched.txt"); }

// The simulator's command, as scripts/run hands the user's key to it.
void DriveProgram::pressDeviceButtons() { tellBus("press"); }

// A command to a simulator that is not running is dropped silently; the methods that wait for an
// answer then come back empty.
void DriveProgram::tellBus(const std::string& command) {
  if (bus_.state() != QProcess::Running) return;
  bus_.write((command + "\n").c_str());
  bus_.waitForBytesWritten(5000);
}

std::string DriveProgram::communicationModules() {
  if (bus_.state() != QProcess::Running) return {};
  // Remembers how much was printed before the question, so an answer to an earlier "module" is not
  // taken for this one.
  const size_t from = busOutput().size();
  tellBus("module");
  std::string answer;
  test::processEventsUntil(
      [&] {
        answer = busOutput().substr(from);
        // Either no device has a module, or the module lines have come and the text ends with a
        // line break, so a half-received line does not count. After ten seconds whatever has
        // arrived is returned.
        return answer.find("no device carries") != std::string::npos ||
               (answer.find("the communication module at") != std::string::npos && answer.back() == '\n');
      },
      10s);
  return answer;
}

std::string DriveProgram::busAnswer(const std::string& command, const std::string& prefix) {
  const size_t from = busOutput().size();
  tellBus(command);
  std::string answer;
  test::processEventsUntil(
      [&] {
        // Waits up to 50 ms for new output, so the loop takes in the simulator's text without
        // spinning.
        bus_.waitForReadyRead(50);
        std::istringstream lines(busOutput().substr(from));
        // getline reaches the end of the stream when the last line has no line break yet. Such a
        // line is passed over until its rest has arrived, otherwise a value could be cut short.
        for (std::string line; std::getline(lines, line);)
          if (line.starts_with(prefix) && !lines.eof()) {
            answer = line;
            return true;
          }
        return false;
      },
      std::chrono::seconds(10));
  return answer;
}

std::vector<uint8_t> DriveProgram::deviceMemory(const std::string& address, uint32_t start, uint32_t count) {
  char command[64], prefix[48];
  // The start goes out in hexadecimal and the count in decimal: address "qv4", start 16 and count
  // 4 make "peek qv4 10 4", and the answer must begin with "peek qv4 10:". The colon keeps a
  // longer address such as 100 from matching.
  std::snprintf(command, sizeof command, "peek %s %X %u", address.c_str(), start, count);
  std::snprintf(prefix, sizeof prefix, "peek %s %X:", address.c_str(), start);
  const std::string answer = busAnswer(command, prefix);
  std::vector<uint8_t> bytes;
  if (answer.empty()) return bytes;
  std::istringstream values(answer.substr(std::strlen(prefix)));
  // Read as unsigned, because extracting into a uint8_t would take one character and not a number.
  // Reading stops at the first thing that is no number, so the result can be shorter than count.
  for (unsigned byte = 0; values >> byte;) bytes.push_back(static_cast<uint8_t>(byte));
  return bytes;
}

// From "value qv4 SetPoint: 4450.0" the prefix and the blank after it are cut, which leaves
// "4450.0". No answer in time and the answer "none" both give nullopt.
std::optional<std::string> DriveProgram::deviceValue(const std::string& address, const std::string& dataPoint) {
  const std::string prefix = "value " + address + " " + dataPoint + ":";
  const std::string answer = busAnswer("value " + address + " " + dataPoint, prefix);
  if (answer.empty() || answer == prefix + " none") return std::nullopt;
  // An empty text is the prefix and its blank alone.
  return answer.size() > prefix.size() ? answer.substr(prefix.size() + 1) : std::string();
}

std::optional<std::vector<uint8_t>> DriveProgram::deviceAnswer(const std::string& address, uint8_t opCode) {
  char command[48], prefix[48];
  std::snprintf(command, sizeof command, "ask %s %X", address.c_str(), static_cast<unsigned>(opCode));
  std::snprintf(prefix, sizeof prefix, "ask %s %X:", address.c_str(), static_cast<unsigned>(opCode));
  const std::string answer = busAnswer(command, prefix);
  // An error or silence gives nullopt, while an answer without data gives an empty vector, so
  // callers can tell the two apart.
  if (answer.empty() || answer.find(" error") != std::string::npos) return std::nullopt;
  std::vector<uint8_t> bytes;
  std::istringstream values(answer.substr(std::strlen(prefix)));
  for (unsigned byte = 0; values >> byte;) bytes.push_back(static_cast<uint8_t>(byte));
  return bytes;
}

bool DriveProgram::restarted() {
  const char* kept = std::getenv(kKeptHomeVariable);
  // A variable that is set but empty counts as not restarted.
  return kept != nullptr && *kept != '\0';
}

fake_cloud::FakeCloud& DriveProgram::cloud() {
  if (!cloud_) throw std::runtime_error("a restarted program uses its first half's fake cloud: check it there");
  return *cloud_;
}

int DriveProgram::runRestarted(const std::string& gtestFilter, std::string& output) {
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  // The variable goes into a copy of the environment, so restarted() stays false in this process
  // while the child sees it. The child inherits the rest as the constructor set it.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kKeptHomeVariable, QString::fromStdString(home_.string()));
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(), {QString::fromStdString("--gtest_filter=" + gtestFilter)});
  if (!child.waitForStarted(10000)) throw std::runtime_error("the restarted road did not start");
  // No event loop here: the first program must not go on in the background meanwhile.
  if (!child.waitForFinished(15 * 60 * 1000)) {
    child.kill();
    child.waitForFinished(5000);
  }
  output = child.readAll().toStdString();
  // A child that crashed or was killed after the 15 minutes has no meaningful exit code; -1 keeps
  // it from passing for a success.
  return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

void DriveProgram::startBus() {
  const auto arguments = busArgumentsOfRunScript(fs::path(HALVEX_SOURCE_DIR) / "scripts" / "run");
  QStringList list;
  for (const auto& argument : arguments) list << QString::fromStdString(argument);
  // Error messages land in the same text as normal output, so the exception below can show why no
  // port came.
  bus_.setProcessChannelMode(QProcess::MergedChannels);
  bus_.start(QString(HALVEX_BINARY_DIR) + "/tools/qvbus_simulator/qvbus_simulator", list);
  if (!bus_.waitForStarted(10000)) throw std::runtime_error("the bus simulator did not start");
  std::string port;
  test::processEventsUntil(
      [&] {
        busOutput();
        std::istringstream lines(busOutput_);
        for (std::string line; std::getline(lines, line);) {
          // A line counts once its line break has arrived, because good() is false after a getline
          // that ran into the end. Half of "/dev/pts/12" is thus not taken for the port
          // "/dev/pts/1".
          if (line.rfind("/dev/", 0) == 0 && lines.good()) port = line;
        }
        // A simulator that has already ended stops the wait early instead of using up the ten
        // seconds.
        return !port.empty() || bus_.state() == QProcess::NotRunning;
      },
      10s);
  if (port.empty()) throw std::runtime_error("the bus simulator gave no port: " + busOutput_);
  setenv("HALVEX_SIMULATED_GATEWAY_PORTS", port.c_str(), 1);
}

std::string DriveProgram::busOutput() {
  // readAll() empties the process's buffer, so the text is kept here. It just grows, which keeps
  // the offsets that callers remember valid.
  busOutput_ += bus_.readAll().toStdString();
  return busOutput_;
}

void DriveProgram::start(std::optional<QSize> size) {
  if (gStarted) throw std::runtime_error("the program runs once per process");
  gStarted = true;
  if (app::startApplication(0, nullptr) != 0) throw std::runtime_error("the application did not start");
  // The window exists (hidden until its first frame) before anything is shown in it.
  // A road at a size has a window of exactly that size, as a user who sized it so: the program's
  // own choice (maximised on a screen too small for its preferred size) is the first start's road.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (size && widget->objectName() == "halvexMainWindow") {
      widget->setWindowState(Qt::WindowNoState);
      widget->resize(*size);
    }
  // Being visible is not enough: the root screen must exist inside the window too, or the first
  // search for a text could run against an empty frame.
  const bool up = test::processEventsUntil(
      [this] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
          if (widget->objectName() == "halvexMainWindow" && widget->isVisible() &&
              widget->findChild<QWidget*>("halvexOvrellaApp") != nullptr) {
            window_ = widget;
            return true;
          }
        }
        return false;
      },
      30s);
  if (!up) throw std::runtime_error("the main window did not come up; log:\n" + logText());
}

std::string DriveProgram::logText() const {
  std::string text;
  std::error_code ignored;
  // The program may write or replace its logs during this walk, so file system errors go into an
  // error code and are not thrown. Files come in the folder's own order, so text from several logs
  // is not sorted by time.
  for (auto it = fs::recursive_directory_iterator(home_ / "data", ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    if (it->is_regular_file(ignored) && it->path().extension() == ".log") text += readFile(it->path());
  }
  return text;
}

std::optional<pid_t> DriveProgram::agentProcess() const {
  const auto names = sync_agent::SyncAgentNames::forAccount(hostlink::UserAccountInfo().userName());
  return platform::TaskStore::runningInstance(sync_agent::kTaskFolder, names.taskName);
}

void DriveProgram::stopAgent() {
  // The agent's task lives in this road's home. Its ready event is named by the user account
  // alone, so it stays: roads running beside this one use the same name.
  const auto names = sync_agent::SyncAgentNames::forAccount(hostlink::UserAccountInfo().userName());
  platform::TaskStore::stop(sync_agent::kTaskFolder, names.taskName);
}

}  // namespace halvex::drive
