/*
 * Checks message passing between threads: a SendPort can be copied to any thread, while the
 * ReceivePort hands its messages to one listener on the thread that owns it, as that thread's
 * event loop turns. Nothing is delivered inside send(), so each test sends first and then
 * processes events. The worker tests build on this, with a worker that replies, passes back a port
 * of its own and reports errors through ports.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "shared/async/ports.h"
#include "shared/async/uncaught.h"
#include "shared/async/worker.h"
#include "support/event_loop.h"

namespace halvex {
namespace {

TEST(PortsTest, MessagesArriveInOrderOnTheOwningWorker) {
  ReceivePort port;
  std::vector<int> got;
  std::vector<std::thread::id> threads;
  // Both vectors go without a lock, because the handler runs on this thread even though the
  // messages are sent from another one.
  port.listen([&](Message m) {
    got.push_back(std::any_cast<int>(m));
    threads.push_back(std::this_thread::get_id());
  });
  auto send = port.sendPort();
  std::thread sender([send] {
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(send.send(i));
  });
  sender.join();
  ASSERT_TRUE(test::processEventsUntil([&] { return got.size() == 100; }));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(got[i], i);
  for (auto& t : threads) EXPECT_EQ(t, std::this_thread::get_id());
}

TEST(PortsTest, MessagesBeforeListenAreKept) {
  ReceivePort port;
  // The payload has to be a real std::string: any_cast matches the exact type and would throw on a
  // const char*.
  port.sendPort().send(std::string("early"));
  // Turns the loop while there is no listener, which is the moment when an early message could get
  // lost.
  test::drainEvents();
  std::vector<std::string> got;
  port.listen([&](Message m) { got.push_back(std::any_cast<std::string>(m)); });
  ASSERT_TRUE(test::processEventsUntil([&] { return got.size() == 1; }));
  EXPECT_EQ(got[0], "early");
}

TEST(PortsTest, SendToClosedPortIsRefusedAndDropped) {
  auto port = std::make_unique<ReceivePort>();
  int handled = 0;
  port->listen([&](Message) { ++handled; });
  auto send = port->sendPort();
  // Accepted, yet not handled: no events are processed between this call and close().
  EXPECT_TRUE(send.send(1));
  port->close();  // the queued message is dropped with the port
  EXPECT_TRUE(send.isClosed());
  EXPECT_FALSE(send.send(2));
  // The sender does not keep the port alive and stays usable after it, with send() returning
  // false.
  port.reset();
  EXPECT_FALSE(send.send(3));  // port gone altogether
  test::drainEvents();
  EXPECT_EQ(handled, 0);
}

// Holds the port by reference, so the port must outlive the task.
QCoro::Task<int> nextInt(ReceivePort& port) { co_return std::any_cast<int>(co_await port.next()); }

TEST(PortsTest, NextAwaitsAMessageAndFailsWhenClosed) {
  ReceivePort port;
  auto task = nextInt(port);
  port.sendPort().send(5);
  EXPECT_EQ(test::runTask(std::move(task)), 5);
  // Already waiting when the port closes; the close has to wake it with an error instead of
  // leaving it suspended.
  auto pending = nextInt(port);
  port.close();
  EXPECT_THROW(test::runTask(std::move(pending)), PortClosedError);
}

TEST(PortsTest, RegistryRefusesASecondPortUnderOneName) {
  ReceivePort first, second;
  const std::string name = "test::ports::registry";
  ASSERT_TRUE(PortRegistry::registerPortWithName(first.sendPort(), name));
  EXPECT_FALSE(PortRegistry::registerPortWithName(second.sendPort(), name));
  auto found = PortRegistry::lookupPortByName(name);
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(*found == first.sendPort());
  // The registry is shared through static functions, so the name is released for whatever runs
  // later. Removing it again returns false.
  EXPECT_TRUE(PortRegistry::removePortNameMapping(name));
  EXPECT_FALSE(PortRegistry::lookupPortByName(name).has_value());
  EXPECT_FALSE(PortRegistry::removePortNameMapping(name));
}

TEST(WorkerTest, WorkerRunsOnItsOwnThreadAndTalksThroughPorts) {
  ReceivePort replies;
  std::vector<std::string> got;
  replies.listen([&](Message m) { got.push_back(std::any_cast<std::string>(m)); });
  auto replyTo = replies.sendPort();
  const auto mainThread = std::this_thread::get_id();
  auto worker = Worker::spawn("echo", [replyTo, mainThread] {
    // Lives as long as the worker's loop; the worker echoes what it gets.
    static thread_local std::unique_ptr<ReceivePort> inbox;
    // Created inside the entry function so that the port belongs to the worker's thread and its
    // handler runs there.
    inbox = std::make_unique<ReceivePort>();
    inbox->listen([replyTo, mainThread](Message m) {
      auto text = std::any_cast<std::string>(m);
      EXPECT_NE(std::this_thread::get_id(), mainThread);
      replyTo.send("echo:" + text + ":" + Worker::currentName());
    });
    replyTo.send(inbox->sendPort());
  });
  SendPort workerPort;
  // Replaces the first handler, whose any_cast to std::string would throw on the SendPort. The
  // worker may have sent its port already, but that message waits until this thread processes
  // events below, so the new handler gets it.
  replies.listen([&](Message m) {
    if (auto* p = std::any_cast<SendPort>(&m)) workerPort = *p;
    else got.push_back(std::any_cast<std::string>(m));
  });
  ASSERT_TRUE(test::processEventsUntil([&] { return static_cast<bool>(workerPort); }));
  workerPort.send(std::string("hi"));
  ASSERT_TRUE(test::processEventsUntil([&] { return got.size() == 1; }));
  // The prefix, the text sent and the name given to spawn(), read on the worker's thread.
  EXPECT_EQ(got[0], "echo:hi:echo");
  worker->stop();
  EXPECT_FALSE(worker->isRunning());
}

TEST(WorkerTest, ErrorsOfAWorkerReachItsErrorPort) {
  ReceivePort errors;
  std::vector<WorkerError> got;
  errors.listen([&](Message m) { got.push_back(std::any_cast<WorkerError>(m)); });
  // The third argument receives what the entry function throws, as the worker's name plus the text
  // of the exception.
  auto worker = Worker::spawn("failing", [] { throw std::runtime_error("worker broke"); }, errors.sendPort());
  ASSERT_TRUE(test::processEventsUntil([&] { return got.size() == 1; }));
  EXPECT_EQ(got[0].workerName, "failing");
  EXPECT_EQ(got[0].message, "worker broke");
  EXPECT_TRUE(worker->isRunning());  // the worker survives its error
}

TEST(WorkerTest, MainWorkerNameIsMain) { EXPECT_EQ(Worker::currentName(), "main"); }

}  // namespace
}  // namespace halvex
