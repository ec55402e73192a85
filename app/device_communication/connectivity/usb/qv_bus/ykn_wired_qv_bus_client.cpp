/*
 * Carries a request to the device through nested layers. invoke() keeps the client alive,
 * executeQvRequest() repeats the whole request after checksum failures, queueQvRequest() waits for
 * the bus and holds it, and invokeOnLink() sends the telegram and checks the answer. Failures
 * travel back up as exceptions, and each layer uses classifyBusFailure() to choose between trying
 * again, emptying the queue and giving up.
 */
#include "device_communication/connectivity/usb/qv_bus/ykn_wired_qv_bus_client.h"

#include <QDateTime>

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/halvex_ykn_command.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "shared/async/tasks.h"
#include "shared/qv_bus/qv_frame.h"
#include "shared/qv_bus/qv_op_codes.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::usb {
namespace {

std::string dataText(const QvRequest& request, const std::vector<uint8_t>& bytes) {
  return request.confidential ? kHiddenBytesText : byteListText(bytes);
}

// An answer carries no trace of its command, so what the request fixes is checked: nobody answers a
// broadcast, and a peek is answered with exactly the bytes it asked for. A late answer to an
// earlier command fails these more often than not.
bool answerFitsRequest(const QvRequest& request, const std::vector<uint8_t>& answer) {
  if (request.addressMode == AddressMode::broadcast) return false;
  // Accepted before the length test, since an error answer need not have the length of the bytes a
  // peek asked for.
  if (HalvexYknCommand::isQvAnswerError(answer)) return true;
  const size_t dataBytes = qvTelegramLength(answer[0]) - 3;  // checked: the answer has its header
  // Three parameters are the layout QvPeekInvoker builds: two address bytes and the count. A count
  // of 6 therefore needs an answer with 6 data bytes.
  if (request.operation.opCode == QvOpCode::peek && request.params.size() == 3) return dataBytes == request.params[2];
  return true;
}

}  // namespace

std::shared_ptr<YknWiredQvBusClient> YknWiredQvBusClient::create(std::shared_ptr<QvBusLink> link,
                                                                 logging::LoggerPtr logger) {
  if (!logger) logger = logging::LoggerFactoryInstance::getLogger<YknWiredQvBusClient>();
  // The constructor is private, which rules out make_shared. Creation goes through here because
  // invoke() calls shared_from_this(), which needs a client owned by a shared_ptr.
  return std::shared_ptr<YknWiredQvBusClient>(new YknWiredQvBusClient(std::move(link), std::move(logger)));
}

YknWiredQvBusClient::YknWiredQvBusClient(std::shared_ptr<QvBusLink> link, logging::LoggerPtr logger)
    : link_(std::move(link)), logger_(std::move(logger)) {
  queue_.onSizeChanged = [logger = logger_](size_t size) {
    // The size includes the running job, so the warning appears only when at least one job is
    // waiting.
    if (size > 1) logger->warning("QVBus Current tasks in queue: {Size}", {std::to_string(size)});
  };
}

YknWiredQvBusClient::~YknWiredQvBusClient() { queue_.onSizeChanged = nullptr; }

void YknWiredQvBusClient::dispose() {
  dispose(std::make_exception_ptr(
      GeneralUsbDeviceCommunicationException("QVBus request dropped: the bus queue was emptied")));
}

void YknWiredQvBusClient::dispose(std::exception_ptr reason) { queue_.dropWaiting(std::move(reason)); }

QCoro::Task<QvResponse> YknWiredQvBusClient::invoke(QvRequest request, int numOfAttempts) {
  auto self = shared_from_this();  // a caller may drop the client while its request runs
  co_return co_await executeQvRequest(std::move(request), numOfAttempts, kCrcAttempts);
}

QCoro::Task<QvResponse> YknWiredQvBusClient::executeQvRequest(QvRequest request, int attempts, int numOfCrcAttempts) {
  logger_->debug("QVBus request: {Operation}, address mode: {AddressMode}, data: {Data}",
                 {request.operation.symbolicName, toString(request.addressMode), dataText(request, request.params)});
  // The failure is stored and handled after the catch block, because C++ does not allow co_await
  // inside a handler.
  std::exception_ptr failure;
  try {
    auto response = co_await queueQvRequest(request, attempts, numOfCrcAttempts);
    logger_->debug("QVBus response: {Data}", {dataText(request, response.data)});
    co_return response;
  } catch (...) {
    failure = std::current_exception();
  }
  switch (classifyBusFailure(failure)) {
    case BusFailure::generalUsb:
      logger_->debug("QVBus request failed due to general USB device communication exception! error: {Error}",
                     {describeThrown(failure)});
      break;
    case BusFailure::invalidCrc: {
      logger_->debug("QVBus request failed due to invalid CRC!");
      // Counting down from kCrcAttempts = 3 allows the first run and three repeats. Each run has
      // its own send attempts, so with 2 attempts a lasting checksum error leads to 4 * 2 = 8
      // sends.
      if (numOfCrcAttempts < 1) break;
      // The turn has already been given back here, so waiting jobs can use the bus during the
      // pause, and the repeat queues up again behind them.
      co_await delay(kCrcRetryDelay);
      try {
        co_return co_await executeQvRequest(request, attempts, numOfCrcAttempts - 1);
      } catch (const ConnectionToDeviceLostException& lost) {
        // Passes on the checksum failure that led to the repeat. Every level of the recursion
        // wraps anew, so the caller ends up with the one from the first run.
        throw ConnectionToDeviceLostException(lost.message().value_or(std::string()), failure);
      }
    }
    default:
      break;
  }
  std::rethrow_exception(failure);
}

QCoro::Task<QvResponse> YknWiredQvBusClient::queueQvRequest(QvRequest request, int attempts, int numOfCrcAttempts) {
  auto label = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString() + " " +
               request.operation.symbolicName + " " + toString(request.addressMode);
  // Stands outside the try block, so a job dropped while waiting just fails and does not empty the
  // queue a second time. The turn is held until this coroutine's body ends, through all send
  // attempts.
  auto turn = co_await queue_.enter(std::move(label));
  std::exception_ptr failure;
  try {
    co_return co_await invokeOnLink(std::move(request), attempts);
  } catch (...) {
    failure = std::current_exception();
  }
  // The queue is emptied before this job's turn ends, so that no job queued behind a failure
  // that ends the request reaches the bus.
  const auto kind = classifyBusFailure(failure);
  // A checksum failure empties the queue only when no repeat is left; before that the waiting jobs
  // stay. Other kinds, such as a collision, concern this request alone and leave the queue as it
  // is.
  if (kind == BusFailure::gatewayLost || kind == BusFailure::gatewayUnavailable ||
      kind == BusFailure::generalUsb || (kind == BusFailure::invalidCrc && numOfCrcAttempts < 1))
    dispose(failure);
  std::rethrow_exception(failure);
}

QCoro::Task<QvResponse> YknWiredQvBusClient::invokeOnLink(QvRequest request, int attempts) {
  const auto telegram =
      HalvexYknCommand::getCommandBytes(request.addressMode, static_cast<uint8_t>(request.operation.opCode), request.params);
  // Counts failed sends, and the limit is tested after a failure: with 3 attempts the third
  // failure ends the loop, and even 0 attempts send once.
  int failures = 0;
  while (true) {
    std::exception_ptr failure;
    try {
      logger_->debug("QVBus Invoking QV command: {Operation}", {request.operation.symbolicName});
      co_await link_->sendPacket(telegram);
      auto answer = co_await link_->readPacket();
      // Must come before answerFitsRequest(), which reads the first byte and derives the data
      // length from it.
      HalvexYknCommand::checkCpAndLpWithException(answer);
      // Refused like a missing answer: the request's own answer did not come.
      if (!answerFitsRequest(request, answer))
        throw ConnectionToDeviceLostException("QV answer does not fit the request " + request.operation.symbolicName);
      QvResponse response{HalvexYknCommand::extractQvAnswer(answer)};
      logger_->debug("QVBus response: {Data}", {dataText(request, response.data)});
      co_return response;
    } catch (...) {
      failure = std::current_exception();
    }
    ++failures;
    const auto kind = classifyBusFailure(failure);
    // A lost or unavailable gateway ends the request at once, whatever attempts remain.
    if (kind == BusFailure::gatewayLost) {
      logger_->debug("QVBus Connection to USB gateway lost!");
      std::rethrow_exception(failure);
    }
    if (kind == BusFailure::gatewayUnavailable) {
      logger_->debug("QVBus USB gateway is unavailable!");
      std::rethrow_exception(failure);
    }
    if (kind == BusFailure::foreign) std::rethrow_exception(failure);
    logger_->debug("QVBus Device communication exception: {Error}", {describeThrown(failure)});
    if (failures < attempts) continue;
    // The bus is listened to only after the last attempt, and only for a collision, so other
    // failures do not pay for the 850 ms. If a foreign master is heard, its exception replaces the
    // collision.
    if (kind == BusFailure::collision && co_await link_->isForeignBusMasterActive(kBusAnalysisListenTime))
      failure = std::make_exception_ptr(ExternalQvBusMasterActiveException());
    logger_->debug("QVBus Retrieving data for QV command {Operation} has failed with error: {Error}!",
                   {request.operation.symbolicName, describeThrown(failure)});
    std::rethrow_exception(failure);
  }
}

}  // namespace halvex::usb
