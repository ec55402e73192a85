// Stands in for the background agent: records its process id in
// $XDG_CONFIG_HOME/agent_stand_in.pid and runs until it is told to stop.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

int main() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config == nullptr) return 2;
  const std::string file = std::string(config) + "/agent_stand_in.pid";
  {
    std::ofstream out(file + ".tmp");
    out << getpid() << '\n';
  }
  std::rename((file + ".tmp").c_str(), file.c_str());
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  int signal = 0;
  sigwait(&set, &signal);
  return 0;
}
