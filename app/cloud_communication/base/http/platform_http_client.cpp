/*
 * Runs HTTP transfers on one background thread with curl's multi interface and hands each result
 * to the coroutine that waits for it. PlatformHttpClient::send() wraps a request in a Job, queues
 * it and awaits its future; the engine thread takes over the queue, starts the transfers, collects
 * headers and body through the callbacks, and completes or fails the job. The mutex guards only
 * the queue, since running transfers belong to the engine thread.
 */
#include "cloud_communication/base/http/platform_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <mutex>
#include <thread>

#include "shared/async/completer.h"

namespace halvex::cloud {
namespace {

// Curl keeps raw pointers into a started job (request body, error buffer, callback data), so it
// must stay alive and in place until its easy handle is cleaned up.
struct Job {
  HalvexHttpRequest request;
  HttpTimeouts timeouts;
  Completer<PlatformHttpResponse> completer;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  PlatformHttpResponse response;
  char errorText[CURL_ERROR_SIZE] = {};
  bool bodyTooLong = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* job = static_cast<Job*>(user);
  const size_t length = size * count;
  // The body never exceeds the bound, so the subtraction cannot wrap; this also catches answers
  // that declared no length.
  if (length > kMaxAnswerBodyBytes - job->response.body.size()) {
    job->bodyTooLong = true;
    return CURL_WRITEFUNC_ERROR;  // ends the transfer
  }
  job->response.body.insert(job->response.body.end(), data, data + length);
  return length;
}

std::string trimmed(std::string text) {
  auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
  text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
  return text;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* job = static_cast<Job*>(user);
  std::string line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    job->response.headers = HttpHeaders();  // a new answer (after 100 Continue, say) starts over
    return size * count;
  }
  auto colon = line.find(':');
  // The blank line that closes the headers has no colon; returning less than the full length would
  // make curl abort.
  if (colon == std::string::npos) return size * count;
  std::string name = trimmed(line.substr(0, colon));
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string value = trimmed(line.substr(colon + 1));
  // Repeated headers are joined: the values a and b become "a, b" under one name.
  auto existing = job->response.headers.get(name);
  job->response.headers.set(name, existing ? *existing + ", " + value : value);
  return size * count;
}

// Decides the exception the caller sees: true leads to SocketFailure and from there to
// NoInternetConnectionException, false to HttpClientFailure. Timeouts count as network failures,
// TLS errors do not.
bool isNetworkFailure(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return true;
    default:
      return false;
  }
}

// One thread drives every transfer of the process through a curl multi handle.
class CurlEngine {
public:
  static CurlEngine& instance() {
    static CurlEngine engine;
    return engine;
  }

  void submit(std::shared_ptr<Job> job) {
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(std::move(job));
    }
    // Cuts short the poll in run(), which could otherwise let a new job wait up to a second.
    curl_multi_wakeup(multi_);
  }

private:
  CurlEngine() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    // Started in the body, when all members exist, because run() uses the mutex and queue declared
    // after thread_.
    thread_ = std::thread([this] { run(); });
  }
  ~CurlEngine() {
    stop_ = true;
    curl_multi_wakeup(multi_);
    // The thread uses multi_ until it ends, so the join comes before the cleanup.
    if (thread_.joinable()) thread_.join();
    curl_multi_cleanup(multi_);
  }

  void start(const std::shared_ptr<Job>& job) {
    CURL* easy = curl_easy_init();
    job->easy = easy;
    const auto& request = job->request;
    curl_easy_setopt(easy, CURLOPT_URL, request.uri.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(job->timeouts.connect.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(job->timeouts.transfer.count()));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job->errorText);
    // A declared length over the bound fails before the body is read.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAnswerBodyBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, job.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, job.get());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, job.get());
    switch (request.method) {
      case HalvexHttpMethod::get: curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L); break;
      case HalvexHttpMethod::post: curl_easy_setopt(easy, CURLOPT_POST, 1L); break;
      case HalvexHttpMethod::put:
        // A PUT is set up as a POST with another verb, so both share the body options below.
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
        break;
    }
    if (request.method != HalvexHttpMethod::get) {
      // Curl does not copy the body: it points into the job, or into empty_, which lives as long
      // as the engine. The explicit size lets zero bytes through.
      const std::string& body = request.body ? *request.body : empty_;
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    }
    // An Expect header without a value stops curl from sending its own and waiting for 100
    // Continue.
    curl_slist* list = curl_slist_append(nullptr, "Expect:");
    for (const auto& [name, value] : request.headers.entries()) {
      // A header with an empty value is sent as "Name;" in curl's notation.
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      list = curl_slist_append(list, line.c_str());
    }
    job->headerList = list;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    curl_multi_add_handle(multi_, easy);
    running_.push_back(job);
  }

  void finish(CURL* easy, CURLcode code) {
    Job* raw = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
    auto it = std::find_if(running_.begin(), running_.end(), [raw](auto& j) { return j.get() == raw; });
    // This copy keeps the job alive once running_ lets go of it.
    std::shared_ptr<Job> job = *it;
    running_.erase(it);
    curl_multi_remove_handle(multi_, easy);
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(easy);
    curl_slist_free_all(job->headerList);
    if (code == CURLE_OK) {
      job->response.status = static_cast<int>(status);
      job->completer.complete(std::move(job->response));
      return;
    }
    std::string text = job->errorText[0] ? job->errorText : curl_easy_strerror(code);
    // Curl reports the callback's refusal as a plain write error; the flag gives it the same text
    // as a declared excess, and the swap gives the memory back at once.
    if (job->bodyTooLong || code == CURLE_FILESIZE_EXCEEDED) {
      std::vector<std::uint8_t>().swap(job->response.body);
      text = "The answer is longer than " + std::to_string(kMaxAnswerBodyBytes) + " bytes";
    }
    if (isNetworkFailure(code)) job->completer.completeError(SocketFailure(text));
    else job->completer.completeError(HttpClientFailure(text));
  }

  void run() {
    while (!stop_) {
      std::deque<std::shared_ptr<Job>> incoming;
      {
        // Held only for the swap, so submit() does not wait while transfers are being set up.
        std::lock_guard lock(mutex_);
        incoming.swap(pending_);
      }
      for (auto& job : incoming) start(job);
      int active = 0;
      curl_multi_perform(multi_, &active);
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
      }
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    // Transfers still running at shutdown fail here, so that their waiting coroutines get a
    // result.
    for (auto& job : running_) {
      curl_multi_remove_handle(multi_, job->easy);
      curl_easy_cleanup(job->easy);
      curl_slist_free_all(job->headerList);
      job->completer.completeError(HttpClientFailure("HTTP client closed"));
    }
    running_.clear();
  }

  CURLM* multi_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::deque<std::shared_ptr<Job>> pending_;
  std::vector<std::shared_ptr<Job>> running_;  // owned by the engine's thread
  std::atomic<bool> stop_{false};
  const std::string empty_;
};

}  // namespace

QCoro::Task<PlatformHttpResponse> PlatformHttpClient::send(HalvexHttpRequest request) {
  auto job = std::make_shared<Job>();
  job->request = std::move(request);
  job->timeouts = timeouts_;
  // Taken before submit(), which is given the job pointer itself.
  auto future = job->completer.future();
  CurlEngine::instance().submit(std::move(job));
  PlatformHttpResponse response = co_await future;
  co_return response;
}

}  // namespace halvex::cloud
