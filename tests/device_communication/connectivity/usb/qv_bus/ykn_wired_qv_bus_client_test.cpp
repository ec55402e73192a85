/*
 * Drives the wired bus client against a scripted link and checks framing, repeats, error
 * reporting, queueing and logging. A case fills the script with answer telegrams or failures,
 * invokes the client, and then counts what the link was asked to send. The client repeats a failed
 * send up to the given attempts, and wraps a further round of repeats around checksum errors.
 * Callers that overlap are queued, and a job that ends in an error answer or a lost gateway also
 * fails the one waiting behind it. Login bytes must reach the link but not the log.
 */
#include <gtest/gtest.h>

#include <deque>
#include <variant>

#include "device_communication/connectivity/usb/halvex_ykn_command.h"
#include "device_communication/connectivity/usb/qv_bus/predefined_qv_operations.h"
#include "device_communication/connectivity/usb/qv_bus/ykn_wired_qv_bus_client.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "shared/async/tasks.h"
#include "device_communication/connectivity/usb/qv_bus/qv_request_factory.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"
#include "shared/qv_bus/qv_op_codes.h"

namespace halvex::usb {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds a valid answer: the data length sits in the high half of the first byte, and bit 0x80
// marks an error, so up to seven data bytes fit without touching that bit. Three bytes give 0x3D,
// and one byte with an error gives 0x9D. The order of the parities matters, since the length
// parity is calculated over the cross parity as well.
Bytes answerTelegram(const Bytes& data, bool error = false) {
  Bytes t{uint8_t((data.size() << 4) | (error ? 0x8D : 0x0D))};
  t.insert(t.end(), data.begin(), data.end());
  t.push_back(Uint8ListExtensions::calculateCrossParity(t));
  t.push_back(Uint8ListExtensions::calculateLengthParity(t));
  return t;
}

Bytes corrupted(Bytes t) {
  // Flipping one bit of the final parity leaves the data intact, so the checksum is the sole
  // reason to reject the telegram.
  t.back() ^= 0x01;
  return t;
}

// A link that answers each sent telegram with the next scripted outcome (the last one repeats).
class ScriptedLink : public QvBusLink {
public:
  enum class Failure { timeout, collision, gatewayLost };
  using Outcome = std::variant<Bytes, Failure>;
  // Must be filled before the first read, because readPacket takes the front without checking for
  // an empty script.
  std::deque<Outcome> script;
  std::vector<Bytes> sent;
  bool foreignMaster = false;
  int analyses = 0;

  QCoro::Task<void> sendPacket(Bytes telegram) override {
    sent.push_back(std::move(telegram));
    co_return;
  }
  QCoro::Task<Bytes> readPacket() override {
    co_await delay(std::chrono::milliseconds(1));  // a real answer takes time: callers overlap
    Outcome next = script.front();
    // The last outcome stays in place, so a single entry can stand for a persistent failure
    // however often the client repeats.
    if (script.size() > 1) script.pop_front();
    if (auto* bytes = std::get_if<Bytes>(&next)) co_return *bytes;
    switch (std::get<Failure>(next)) {
      case Failure::timeout: throw ConnectionToDeviceLostException();
      case Failure::collision: throw BusCollisionException();
      case Failure::gatewayLost: throw ConnectionToUsbGatewayLostException();
    }
    // The cases above all throw; this return gives the coroutine a value on the path after the
    // switch.
    co_return Bytes{};
  }
  QCoro::Task<bool> isForeignBusMasterActive(std::chrono::milliseconds listenTime) override {
    // The client has to listen for exactly this long when it looks for another master.
    EXPECT_EQ(listenTime, std::chrono::milliseconds(850));
    ++analyses;
    co_return foreignMaster;
  }
  QCoro::Task<void> change(BaudRate rate, bool) override {
    rate_ = rate;
    co_return;
  }
  BaudRate baudRate() const override { return rate_; }
  BaudRate rate_ = BaudRate::cbr_38400;
};

QvRequest serialNumberRequest(AddressMode mode = AddressMode::pp) {
  return QvRequest{mode, PredefinedQvOperations::getSeriesNo(), {}};
}

// The link must be declared before the client, as members are initialised in that order and the
// client is built from it. Keeping the link here lets a test change its script and read its
// counters.
struct Fixture {
  std::shared_ptr<ScriptedLink> link = std::make_shared<ScriptedLink>();
  std::shared_ptr<YknWiredQvBusClient> client = YknWiredQvBusClient::create(link);
};

// Runs the task and returns a copy of the expected exception so that its details can be checked. A
// different exception or a success is recorded as a failure and ends the test by throwing, because
// there is no E to return.
template <typename E>
E expectFailure(QCoro::Task<QvResponse> task) {
  try {
    test::runTask(std::move(task));
  } catch (const E& e) {
    return e;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "unexpected " << e.what();
    throw;
  }
  ADD_FAILURE() << "no failure";
  throw std::logic_error("no failure");
}

TEST(YknWiredQvBusClient, SendsTheFramedCommandAndAnswersTheData) {
  Fixture f;
  f.link->script = {answerTelegram({1, 2, 3})};
  auto response = test::runTask(f.client->invoke({AddressMode::qv_1, PredefinedQvOperations::getData(), {0xC3, 0x53}}));
  EXPECT_EQ(response.data, (Bytes{1, 2, 3}));
  ASSERT_EQ(f.link->sent.size(), 1u);
  // The two parameter bytes go out unchanged, and the last byte equals the XOR of the five before
  // it.
  EXPECT_EQ(f.link->sent[0], (Bytes{0x30, 0x6F, 0xC3, 0x53, 0x00, 0xCF}));
}

struct TimeoutCase {
  int attempts;
  size_t sends;
};
class NoAnswer : public testing::TestWithParam<TimeoutCase> {};

TEST_P(NoAnswer, IsPassedOnAfterTheGivenNumberOfSends) {
  Fixture f;
  f.link->script = {ScriptedLink::Failure::timeout};
  expectFailure<ConnectionToDeviceLostException>(f.client->invoke(serialNumberRequest(), GetParam().attempts));
  EXPECT_EQ(f.link->sent.size(), GetParam().sends);
  // Silence is no sign of another master, so the bus is not analysed.
  EXPECT_EQ(f.link->analyses, 0);
}
INSTANTIATE_TEST_SUITE_P(Attempts, NoAnswer, testing::Values(TimeoutCase{1, 1}, TimeoutCase{3, 3}));

TEST(YknWiredQvBusClient, ARepeatedSendSucceedsAfterEarlierFailures) {
  Fixture f;
  // Both kinds of failure use up the same attempts: the third and last default send gets the
  // answer.
  f.link->script = {ScriptedLink::Failure::timeout, ScriptedLink::Failure::collision, answerTelegram({7})};
  EXPECT_EQ(test::runTask(f.client->invoke(serialNumberRequest())).data, Bytes{7});
  EXPECT_EQ(f.link->sent.size(), 3u);
}

TEST(YknWiredQvBusClient, CorruptedAnswersAreRepeatedFourTimesThenReported) {
  Fixture f;
  f.link->script = {corrupted(answerTelegram({1, 2}))};
  const auto started = std::chrono::steady_clock::now();
  auto e = expectFailure<InvalidCrcException>(f.client->invoke(serialNumberRequest()));
  EXPECT_EQ(e.message(), std::optional<std::string>("Checksum error detected in QV answer."));
  // Four rounds of three default attempts make 12 sends.
  EXPECT_EQ(f.link->sent.size(), 12u);
  // The pauses add up to 750 ms; the lower limit leaves 100 ms for timer tolerance.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(650)) << "three pauses of 250 ms";
}

TEST(YknWiredQvBusClient, NoAnswerAfterAChecksumErrorCarriesItAsRootCause) {
  Fixture f;
  // The three checksum errors use up the first round. The second round meets three timeouts and
  // ends there, which gives 6 sends, and the earlier error is kept as root cause.
  f.link->script = {corrupted(answerTelegram({1})), corrupted(answerTelegram({1})), corrupted(answerTelegram({1})),
                    ScriptedLink::Failure::timeout};
  auto e = expectFailure<ConnectionToDeviceLostException>(f.client->invoke(serialNumberRequest()));
  ASSERT_TRUE(e.rootCause());
  EXPECT_THROW(std::rethrow_exception(e.rootCause()), InvalidCrcException);
  EXPECT_EQ(f.link->sent.size(), 6u);
}

TEST(YknWiredQvBusClient, PersistentCollisionsTellAForeignMasterFromACollision) {
  for (bool foreign : {false, true}) {
    Fixture f;
    f.link->script = {ScriptedLink::Failure::collision};
    f.link->foreignMaster = foreign;
    if (foreign) {
      expectFailure<ExternalQvBusMasterActiveException>(f.client->invoke(serialNumberRequest()));
    } else {
      expectFailure<BusCollisionException>(f.client->invoke(serialNumberRequest()));
    }
    EXPECT_EQ(f.link->sent.size(), 3u);
    // The analysis runs once for the whole call, not once per collision, and its result picks the
    // exception.
    EXPECT_EQ(f.link->analyses, 1);
  }
}

// Runs two requests at once; the second is queued behind the first.
QCoro::Task<void> invokeBoth(std::shared_ptr<YknWiredQvBusClient> client, QvRequest first, QvRequest second,
                             std::exception_ptr& firstError, std::exception_ptr& secondError,
                             std::vector<Bytes>& answers) {
  // Stores the error instead of throwing, so a failure of the first request cannot keep the second
  // from being awaited. The references stay valid because invokeBoth awaits both tasks before it
  // ends.
  auto record = [](QCoro::Task<QvResponse> task, std::exception_ptr& error,
                   std::vector<Bytes>& out) -> QCoro::Task<void> {
    try {
      out.push_back((co_await std::move(task)).data);
    } catch (...) {
      error = std::current_exception();
    }
  };
  // QCoro tasks start when they are created, so both requests are under way before the first
  // co_await. Awaiting a before creating b would run them in turn and leave nothing to queue.
  auto a = record(client->invoke(std::move(first)), firstError, answers);
  auto b = record(client->invoke(std::move(second)), secondError, answers);
  co_await std::move(a);
  co_await std::move(b);
}

TEST(YknWiredQvBusClient, ConcurrentCallersRunOneAfterTheOtherInOrder) {
  Fixture f;
  f.link->script = {answerTelegram({1}), answerTelegram({2})};
  std::exception_ptr e1, e2;
  std::vector<Bytes> answers;
  test::runTask(invokeBoth(f.client, serialNumberRequest(AddressMode::qv_1), serialNumberRequest(AddressMode::qv_2),
                           e1, e2, answers));
  EXPECT_FALSE(e1);
  EXPECT_FALSE(e2);
  // Answers are stored as the requests finish, so this also checks the order.
  EXPECT_EQ(answers, (std::vector<Bytes>{{1}, {2}}));
  ASSERT_EQ(f.link->sent.size(), 2u);
  // The first byte is masked because it holds more than the address code: a request to qv_1 with
  // two parameters starts with 0x30.
  EXPECT_EQ(f.link->sent[0][0] & 0x0F, busCode(AddressMode::qv_1) & 0x0F);
  EXPECT_EQ(f.link->sent[1][0] & 0x8F, busCode(AddressMode::qv_2));
}

TEST(YknWiredQvBusClient, AnErrorAnswerReportsItsCodeAndFailsTheJobsQueuedBehind) {
  Fixture f;
  // One data byte with the error bit set; the client reports the value 18 as busBusy.
  f.link->script = {answerTelegram({18}, true)};
  std::exception_ptr e1, e2;
  std::vector<Bytes> answers;
  test::runTask(invokeBoth(f.client, serialNumberRequest(), serialNumberRequest(AddressMode::qv_5), e1, e2, answers));
  EXPECT_TRUE(answers.empty());
  // All three sends belong to the first job, since an error answer is repeated like other
  // failures.
  EXPECT_EQ(f.link->sent.size(), 3u) << "the queued job must not be sent";
  try {
    std::rethrow_exception(e1);
  } catch (const GeneralUsbDeviceCommunicationException& e) {
    EXPECT_EQ(e.errorCode(), QvErrorCode::busBusy);
  }
  // Fatal, because rethrowing a null exception pointer is undefined.
  ASSERT_TRUE(e2) << "a dropped job must fail, not wait";
  EXPECT_THROW(std::rethrow_exception(e2), GeneralUsbDeviceCommunicationException);
}

TEST(YknWiredQvBusClient, ALostGatewayEndsAtOnceAndDropsTheQueue) {
  Fixture f;
  f.link->script = {ScriptedLink::Failure::gatewayLost};
  std::exception_ptr e1, e2;
  std::vector<Bytes> answers;
  test::runTask(invokeBoth(f.client, serialNumberRequest(), serialNumberRequest(), e1, e2, answers));
  // Repeating is pointless without a gateway, so the default of three attempts is not used up.
  EXPECT_EQ(f.link->sent.size(), 1u);
  EXPECT_THROW(std::rethrow_exception(e1), ConnectionToUsbGatewayLostException);
  EXPECT_THROW(std::rethrow_exception(e2), ConnectionToUsbGatewayLostException);
}

TEST(YknWiredQvBusClient, NeverLogsTheParametersOrAnswerOfAConfidentialRequest) {
  auto link = std::make_shared<ScriptedLink>();
  auto logger = std::make_shared<test::RecordingLogger>();
  auto client = YknWiredQvBusClient::create(link, logger);
  const QvLoginValue::Bytes login{0x5C, 0x21, 0xE7, 0x09};
  // The first answer repeats the login bytes, so a leak through the logged response would be
  // noticed as well as one through the request.
  link->script = {answerTelegram({0x5C, 0x21, 0xE7, 0x09}), answerTelegram({0xAB, 0xCD})};
  test::runTask(client->invoke(QvRequestFactory::createLoginRequest(AddressMode::qv_1, login)));
  const Bytes loginBytes(login.begin(), login.end());
  // Without a logged line the loop would check nothing and pass.
  ASSERT_FALSE(logger->lines().empty());
  for (const auto& text : logger->texts()) {
    EXPECT_EQ(text.find(byteListText(loginBytes)), std::string::npos) << text;
    // The same bytes written out in decimal, so the check does not depend on byteListText alone.
    EXPECT_EQ(text.find("92, 33, 231, 9"), std::string::npos) << text;
  }
  // Hiding concerns the log only: the telegram must still carry the real bytes.
  EXPECT_EQ(link->sent[0], HalvexYknCommand::getCommandBytes(AddressMode::qv_1, QvOpCode::login, loginBytes));
  // An ordinary request shows its data.
  logger->clear();
  // The data appear in decimal: 0xC3, 0x53 as 195, 83 and the answer 0xAB, 0xCD as 171, 205.
  test::runTask(client->invoke(QvRequest{AddressMode::qv_1, PredefinedQvOperations::getData(), {0xC3, 0x53}}));
  const auto texts = logger->texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "QVBus request: QV_Get_Data, address mode: AddressMode.qv_1, data: [195, 83]"),
            texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "QVBus response: [171, 205]"), texts.end());
}

TEST(YknWiredQvBusClient, StaysUsableAfterDispose) {
  Fixture f;
  f.link->script = {answerTelegram({9})};
  // dispose must not leave the client refusing later requests.
  f.client->dispose();
  EXPECT_EQ(test::runTask(f.client->invoke(serialNumberRequest())).data, Bytes{9});
}

}  // namespace
}  // namespace halvex::usb
