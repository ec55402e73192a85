// The fake cloud as a program, for running the desktop program by hand against it:
//   fake_cloud [--port N] [--user EMAIL:PASSWORD]... [--config FILE] [--version-answer ANSWER]
//              [--owned-device SERIAL:EMAIL[:protected]]...
// then start the program with HALVEX_CLOUD_CONFIG=FILE. ANSWER is what the version check hears:
// "supported" (the default), "optional" (an update is offered) or "required" (an update is needed).
// --owned-device: the device of that serial number belongs to that user, with claiming protection
// when ":protected" follows (no one else can take it over).
#include <algorithm>
#include <csignal>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>

#include "fake_cloud/fake_cloud.h"

namespace {
volatile std::sig_atomic_t gStop = 0;
void onSignal(int) { gStop = 1; }
}  // namespace

int main(int argc, char** argv) {
  fake_cloud::FakeCloud::Options options;
  std::vector<fake_cloud::FakeUser> users;
  std::string configFile;
  // The cloud's words for the three answers of the version check.
  const std::map<std::string, std::string> versionAnswers = {
      {"supported", "SUPPORTED"}, {"optional", "DEPRECATED"}, {"required", "OUTDATED"}};
  std::string versionAnswer = "SUPPORTED";
  struct OwnedDevice {
    std::string serial, email;
    bool protectedClaim;
  };
  std::vector<OwnedDevice> ownedDevices;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      options.port = static_cast<std::uint16_t>(std::stoi(argv[++i]));
    } else if (arg == "--user" && i + 1 < argc) {
      const std::string value = argv[++i];
      const auto colon = value.find(':');
      if (colon == std::string::npos) {
        std::cerr << "--user needs EMAIL:PASSWORD\n";
        return 2;
      }
      fake_cloud::FakeUser user;
      user.id = "user-" + std::to_string(users.size() + 1);
      user.email = value.substr(0, colon);
      user.password = value.substr(colon + 1);
      users.push_back(user);
    } else if (arg == "--config" && i + 1 < argc) {
      configFile = argv[++i];
    } else if (arg == "--owned-device" && i + 1 < argc) {
      std::string value = argv[++i];
      const bool protectedClaim = value.size() > 10 && value.substr(value.size() - 10) == ":protected";
      if (protectedClaim) value.resize(value.size() - 10);
      const auto colon = value.find(':');
      if (colon == std::string::npos || colon == 0 || colon + 1 == value.size()) {
        std::cerr << "--owned-device needs SERIAL:EMAIL[:protected]\n";
        return 2;
      }
      ownedDevices.push_back({value.substr(0, colon), value.substr(colon + 1), protectedClaim});
    } else if (arg == "--version-answer" && i + 1 < argc && versionAnswers.count(argv[i + 1])) {
      versionAnswer = versionAnswers.at(argv[++i]);
    } else {
      std::cerr << "usage: fake_cloud [--port N] [--user EMAIL:PASSWORD]... [--config FILE]\n"
                   "                  [--version-answer supported|optional|required]\n"
                   "                  [--owned-device SERIAL:EMAIL[:protected]]...\n";
      return 2;
    }
  }
  if (users.empty()) {
    users.push_back(fake_cloud::FakeUser::demoInstaller());
    users.push_back(fake_cloud::FakeUser::demoColleague());
  }
  // What arrives, as it is answered: the log of a run shows what the program sent.
  options.requestLog = [](const std::string& line) { std::cout << line << std::endl; };
  fake_cloud::FakeCloud cloud(options);
  for (auto& user : users) cloud.addUser(user);
  cloud.setVersionAnswer(versionAnswer);
  cloud.addGroupOfSize("group-1", 3, {"DEVICE_ADMIN"});
  // A team of the demo users, both device owners: a hand-over to it is accepted by the program.
  std::vector<fake_cloud::FakeGroupMember> team;
  for (const auto& user : users)
    if (user.email == fake_cloud::FakeUser::demoInstaller().email || user.email == fake_cloud::FakeUser::demoColleague().email)
      team.push_back({"team-" + user.id, user.email, user.firstName, user.lastName, {"CLOUD_DEVICE_OWNER"}});
  const bool teamMade = !team.empty();
  if (teamMade) cloud.addGroup("team-1", std::move(team));
  for (const auto& owned : ownedDevices) {
    const auto owner = std::find_if(users.begin(), users.end(), [&](const auto& u) { return u.email == owned.email; });
    if (owner == users.end()) {
      std::cerr << "--owned-device: no user " << owned.email << "\n";
      return 2;
    }
    // The id the cloud gives a device it first hears of.
    cloud.addDevice({"device-" + owned.serial, owned.serial, owner->id, owned.protectedClaim});
  }
  const auto configuration = cloud.clientConfiguration().dump(2);
  if (!configFile.empty()) std::ofstream(configFile) << configuration << "\n";
  std::cout << "Fake cloud on " << cloud.baseUrl() << "\n";
  for (const auto& user : users) std::cout << "  user " << user.email << "\n";
  if (teamMade) std::cout << "  group team-1 of the demo users, both device owners\n";
  for (const auto& owned : ownedDevices)
    std::cout << "  device " << owned.serial << " owned by " << owned.email << (owned.protectedClaim ? ", protected" : "") << "\n";
  std::cout << "  version check answers " << versionAnswer << "\n";
  std::cout << (configFile.empty() ? configuration + "\n" : "Configuration written to " + configFile + "\n")
            << std::flush;
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}
