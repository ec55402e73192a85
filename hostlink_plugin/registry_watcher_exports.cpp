// Watching a key of the key tree and posting each change to an application port.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <new>
#include <thread>

#include "hostlink_plugin/hostlink_exports.h"
#include "hostlink_plugin/native_log.h"
#include "platform/key_tree.h"
#include "platform/runtime_link.h"
#include "platform/utf16.h"
#include "platform/win32_errors.h"

namespace {

using namespace halvex::platform;
using halvex::hostlink_native::NativeLogger;

// IN_ONLYDIR makes the watch fail on a path that is not a directory. IN_CLOSE_WRITE reports a
// rewritten file when its writer closes it, not at each write.
constexpr uint32_t kWatchMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

struct WatchSession {
  std::filesystem::path key;
  bool watchSubtree = false;
  uint32_t notifyFilter = 0;
  int64_t sendPort = 0;
  int inotifyFd = -1;
  int stopFd = -1;
  std::map<int, std::filesystem::path> watches;
  std::thread thread;
  std::atomic<bool> stop{false};
  NativeLogger logger{"NATIVE::RegistryWatcher"};

  // Closes only the descriptors that were opened, so a half-built session can be deleted. A
  // running thread must be joined first, since destroying a joinable std::thread ends the process.
  ~WatchSession() {
    if (inotifyFd >= 0) close(inotifyFd);
    if (stopFd >= 0) close(stopFd);
  }

  // Arms the notification on the key (and, for a subtree, every key below it).
  uint32_t arm(const std::filesystem::path& folder) {
    // The watch is added before the folder is listed, so a subkey created meanwhile shows up in
    // the listing, as an event, or both. Arming it twice is harmless: inotify returns the same
    // descriptor for the same directory, and the map entry is just written again.
    int wd = inotify_add_watch(inotifyFd, folder.c_str(), kWatchMask);
    if (wd < 0) return errno == ENOENT ? kErrorKeyDeleted : win32ErrorFromErrno(errno);
    watches[wd] = folder;
    if (watchSubtree) {
      std::error_code ec;
      for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        // The result for a subkey is dropped, so one that vanishes during the walk does not fail
        // the whole call. Only the folder passed in decides the return value.
        if (KeyTree::isKeyEntry(entry.path().filename().string()) && entry.is_directory(ec)) arm(entry.path());
      }
    }
    return kErrorSuccess;
  }

  static bool holdsValues(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
      if (KeyTree::isValueEntry(entry.path().filename().string())) return true;
    }
    return false;
  }

  // Decides by the kind of the entry's name which filter flag must be set. A value counts under
  // kRegNotifyChangeLastSet, a key under kRegNotifyChangeName, or under the attribute or security
  // flag when the event is IN_ATTRIB. An attribute change on a value is not reported, nor is an
  // event with a name of neither kind.
  bool matches(const inotify_event& event) const {
    const std::string name = event.len > 0 ? event.name : "";
    if (KeyTree::isValueEntry(name)) {
      return (notifyFilter & kRegNotifyChangeLastSet) != 0 &&
             (event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE)) != 0;
    }
    if (KeyTree::isKeyEntry(name)) {
      if ((event.mask & IN_ATTRIB) != 0) return (notifyFilter & (kRegNotifyChangeAttributes | kRegNotifyChangeSecurity)) != 0;
      return (notifyFilter & kRegNotifyChangeName) != 0;
    }
    return false;
  }

  void post(int32_t value) {
    const bool posted = postInt32(sendPort, value);
    std::printf("NATIVE:: RegistryWatcher::SendRegistryChangeNotification - %s returned %d\n", kPostNativeMessageName,
                posted ? 1 : 0);
    std::fflush(stdout);
  }

  // Thread body: sleeps until inotify or stopFd is readable, posts 0 for a change, and ends on a
  // stop, a failed poll or the loss of the root key. The session outlives this loop and is freed
  // by closeSession.
  void run() {
    logger.log(halvex::hostlink_native::kInfo, "QueryThreadProc - Starting");
    // The events are read in place through a cast pointer, so the buffer needs the alignment of
    // inotify_event.
    alignas(inotify_event) char buffer[8192];
    uint32_t waitResult = kWaitObject0;
    while (true) {
      pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
      int ready;
      while ((ready = poll(fds, 2, -1)) < 0 && errno == EINTR) {
      }
      waitResult = ready < 0 ? kWaitFailed : kWaitObject0;
      logger.log(halvex::hostlink_native::kDebug,
                 "QueryThreadProc - WaitForSingleObject returned " + std::to_string(waitResult));
      if (waitResult != kWaitObject0 || stop.load() || (fds[1].revents & POLLIN) != 0) break;
      ssize_t length = read(inotifyFd, buffer, sizeof buffer);
      if (length <= 0) continue;
      bool changed = false;
      bool keyGone = false;
      for (char* p = buffer; p < buffer + length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        // Each record is followed by len bytes of name, so the step to the next one varies.
        p += sizeof(inotify_event) + event->len;
        // Worked out before IN_IGNORED erases the entry below. The count check comes first because
        // operator[] would insert an empty path for an unknown descriptor.
        const bool isRoot = watches.count(event->wd) > 0 && watches[event->wd] == key;
        if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
          if (isRoot) keyGone = true;
          if ((event->mask & IN_IGNORED) != 0) watches.erase(event->wd);
          continue;
        }
        if (matches(*event)) changed = true;
        if (watchSubtree && (event->mask & IN_ISDIR) != 0 && (event->mask & (IN_CREATE | IN_MOVED_TO)) != 0 &&
            KeyTree::isKeyEntry(event->name)) {
          // The new folder is armed before holdsValues looks into it: a value written before the
          // scan is found there, and a later one raises an event. The scan is recursive, so values
          // in nested keys created in one go are found too.
          auto folder = watches[event->wd] / event->name;
          arm(folder);
          // Values written before the new key was watched count as changes too.
          if ((notifyFilter & kRegNotifyChangeLastSet) != 0 && holdsValues(folder)) changed = true;
        }
      }
      // All events from one read collapse into one post. If values change and the root is deleted
      // in the same batch, the port gets 0 and then kErrorKeyDeleted.
      if (changed) post(0);
      if (keyGone) {
        // The key is gone: the notification cannot be armed again. Report once and end the
        // watch, rather than waking again and again.
        logger.log(halvex::hostlink_native::kError,
                   "QueryThreadProc - RegNotifyChangeKeyValue FAILED with " + std::to_string(kErrorKeyDeleted));
        post(static_cast<int32_t>(kErrorKeyDeleted));
        break;
      }
    }
    if (waitResult != kWaitObject0 && waitResult != kWaitFailed) post(static_cast<int32_t>(waitResult));
    logger.log(halvex::hostlink_native::kInfo, "QueryThreadProc - Exiting");
  }
};

void closeSession(WatchSession* session) {
  if (session == nullptr) return;
  // The poll has no timeout, so setting the flag alone would not wake an idle thread; the write to
  // stopFd does. The join must come before the delete because run uses the descriptors, the map
  // and the logger. If the thread has already ended by itself, the join returns at once.
  session->stop.store(true);
  if (session->thread.joinable()) {
    uint64_t one = 1;
    (void)!write(session->stopFd, &one, sizeof one);
    session->thread.join();
  }
  delete session;
}

}  // namespace

HOSTLINK_EXPORT intptr_t RegistryWatcherCreateSession(uint32_t rootKey, const char16_t* subKey, uint32_t watchSubtree,
                                                      uint32_t notifyFilter, uint64_t sendPort, uint32_t* error) {
  auto report = [error](uint32_t code) {
    if (error != nullptr) *error = code;
  };
  // The signed cast refuses port 0 and also values above the int64_t maximum.
  if (static_cast<int64_t>(sendPort) <= 0 || subKey == nullptr) {
    report(kErrorInvalidParameter);
    return 0;
  }
  auto* session = new (std::nothrow) WatchSession();
  if (session == nullptr) {
    report(kErrorOutOfMemory);
    return 0;
  }
  session->watchSubtree = watchSubtree != 0;
  session->notifyFilter = notifyFilter | kRegNotifyThreadAgnostic;
  session->sendPort = static_cast<int64_t>(sendPort);
  session->stopFd = eventfd(0, EFD_CLOEXEC);
  session->inotifyFd = inotify_init1(IN_CLOEXEC);
  if (session->stopFd < 0 || session->inotifyFd < 0) {
    report(win32ErrorFromErrno(errno));
    delete session;
    return 0;
  }
  if (uint32_t code = KeyTree::openKey(rootKey, utf16ToUtf8(subKey), session->key); code != kErrorSuccess) {
    report(code);
    delete session;
    return 0;
  }
  // Arming happens before the thread starts, so a change made right after this function returns is
  // already queued. It also means that watches needs no lock: from then on only the thread uses
  // it.
  if (uint32_t code = session->arm(session->key); code != kErrorSuccess) {
    // While the session is being created, a key that is not there is reported as not found, rather
    // than as deleted under a running watch.
    report(code == kErrorKeyDeleted ? kErrorFileNotFound : code);
    delete session;
    return 0;
  }
  try {
    // std::thread throws when no thread can be started. The session then has no joinable thread
    // and can be deleted directly.
    session->thread = std::thread([session] { session->run(); });
  } catch (...) {
    report(kErrorNotEnoughMemory);
    delete session;
    return 0;
  }
  report(kErrorSuccess);
  return reinterpret_cast<intptr_t>(session);
}

HOSTLINK_EXPORT void RegistryWatcherCloseSession(intptr_t session) {
  closeSession(reinterpret_cast<WatchSession*>(session));
}
