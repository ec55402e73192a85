#include "application/javascript/javascript_engine.h"

#include <malloc.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>

extern "C" {
#include "quickjs.h"
}

namespace halvex {
namespace {

constexpr int kMaxConversionDepth = 64;
constexpr size_t kMallocOverhead = 8;  // the engine's own accounting of a block's bookkeeping

class ConversionError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

std::string takeString(JSContext* ctx, JSValueConst v) {
  size_t len = 0;
  const char* s = JS_ToCStringLen(ctx, &len, v);
  if (!s) throw ConversionError("text conversion failed");
  std::string out(s, len);
  JS_FreeCString(ctx, s);
  return out;
}

ScriptValue convert(JSContext* ctx, JSValueConst v, int depth) {
  if (depth > kMaxConversionDepth) throw ConversionError("value nested too deeply");
  switch (JS_VALUE_GET_TAG(v)) {
    case JS_TAG_NULL:
    case JS_TAG_UNDEFINED: return {};
    case JS_TAG_BOOL: return ScriptValue(JS_VALUE_GET_BOOL(v) != 0);
    case JS_TAG_INT: return ScriptValue(int64_t{JS_VALUE_GET_INT(v)});
    case JS_TAG_FLOAT64: return ScriptValue(JS_VALUE_GET_FLOAT64(v));
    case JS_TAG_STRING: return ScriptValue(takeString(ctx, v));
    case JS_TAG_OBJECT: break;
    default: return {};  // symbols, big numbers: nothing a rule may hand back
  }
  if (JS_IsFunction(ctx, v)) return {};
  if (JS_IsArray(ctx, v)) {
    JSValue lengthValue = JS_GetPropertyStr(ctx, v, "length");
    uint32_t length = 0;
    JS_ToUint32(ctx, &length, lengthValue);
    JS_FreeValue(ctx, lengthValue);
    ScriptValue::List list;
    for (uint32_t i = 0; i < length; ++i) {
      JSValue item = JS_GetPropertyUint32(ctx, v, i);
      try {
        list.push_back(convert(ctx, item, depth + 1));
      } catch (...) {
        JS_FreeValue(ctx, item);
        throw;
      }
      JS_FreeValue(ctx, item);
    }
    return ScriptValue(std::move(list));
  }
  JSPropertyEnum* properties = nullptr;
  uint32_t count = 0;
  if (JS_GetOwnPropertyNames(ctx, &properties, &count, v, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0)
    throw ConversionError("property listing failed");
  ScriptValue::Map map;
  std::exception_ptr error;
  for (uint32_t i = 0; i < count; ++i) {
    if (!error) {
      try {
        JSValue item = JS_GetProperty(ctx, v, properties[i].atom);
        const char* key = JS_AtomToCString(ctx, properties[i].atom);
        std::string keyText = key ? key : "";
        JS_FreeCString(ctx, key);
        try {
          map[keyText] = convert(ctx, item, depth + 1);
        } catch (...) {
          JS_FreeValue(ctx, item);
          throw;
        }
        JS_FreeValue(ctx, item);
      } catch (...) {
        error = std::current_exception();
      }
    }
    JS_FreeAtom(ctx, properties[i].atom);
  }
  js_free(ctx, properties);
  if (error) std::rethrow_exception(error);
  return ScriptValue(std::move(map));
}

JSValue toJs(JSContext* ctx, const ScriptValue& value, int depth) {
  if (depth > kMaxConversionDepth) throw ConversionError("value nested too deeply");
  const auto& v = value.value;
  if (const auto* b = std::get_if<bool>(&v)) return JS_NewBool(ctx, *b);
  if (const auto* i = std::get_if<int64_t>(&v)) return JS_NewInt64(ctx, *i);
  if (const auto* d = std::get_if<double>(&v)) return JS_NewFloat64(ctx, *d);
  if (const auto* s = std::get_if<std::string>(&v)) return JS_NewStringLen(ctx, s->data(), s->size());
  if (const auto* list = std::get_if<ScriptValue::List>(&v)) {
    JSValue array = JS_NewArray(ctx);
    for (uint32_t i = 0; i < list->size(); ++i) JS_SetPropertyUint32(ctx, array, i, toJs(ctx, (*list)[i], depth + 1));
    return array;
  }
  if (const auto* map = std::get_if<ScriptValue::Map>(&v)) {
    JSValue object = JS_NewObject(ctx);
    for (const auto& [key, item] : *map) JS_SetPropertyStr(ctx, object, key.c_str(), toJs(ctx, item, depth + 1));
    return object;
  }
  return JS_NULL;
}

}  // namespace

std::string describe(const ScriptFailure& failure) {
  switch (failure.kind) {
    case ScriptFailure::Kind::timeLimitExceeded: return "time limit exceeded";
    case ScriptFailure::Kind::memoryLimitExceeded: return "memory limit exceeded";
    case ScriptFailure::Kind::scriptError: break;
  }
  return failure.errorName.empty() ? "script error" : "script error " + failure.errorName;
}

struct JavaScriptEngine::State {
  using TimePoint = std::chrono::steady_clock::time_point;
  JSRuntime* runtime = nullptr;
  JSContext* context = nullptr;
  TimePoint deadline = TimePoint::max();
  bool timedOut = false;
  bool interrupted = false;

  bool pastDeadline() {
    if (deadline == TimePoint::max() || std::chrono::steady_clock::now() < deadline) return false;
    timedOut = true;
    return true;
  }

  static int onInterrupt(JSRuntime*, void* opaque) {
    auto* self = static_cast<State*>(opaque);
    if (!self->pastDeadline()) return 0;
    self->interrupted = true;
    return 1;
  }

  // Once the interrupt has fired, its uncatchable error unwinds the script: memory is granted
  // again so that the error itself can be built.
  bool refuseMemory() { return !interrupted && pastDeadline(); }

  // The engine asks for the interrupt only every few thousand steps; a loop whose steps are big
  // native calls would run far past the deadline. Refusing memory once it has passed makes such
  // steps fail fast, so the interrupt comes soon after.
  static void* allocate(JSMallocState* s, size_t size) {
    if (s->malloc_size + size > s->malloc_limit || static_cast<State*>(s->opaque)->refuseMemory()) return nullptr;
    void* p = std::malloc(size);
    if (!p) return nullptr;
    s->malloc_count++;
    s->malloc_size += malloc_usable_size(p) + kMallocOverhead;
    return p;
  }
  static void release(JSMallocState* s, void* p) {
    if (!p) return;
    s->malloc_count--;
    s->malloc_size -= malloc_usable_size(p) + kMallocOverhead;
    std::free(p);
  }
  static void* reallocate(JSMallocState* s, void* p, size_t size) {
    if (!p) return size == 0 ? nullptr : allocate(s, size);
    const size_t old = malloc_usable_size(p);
    if (size == 0) {
      release(s, p);
      return nullptr;
    }
    if (s->malloc_size + size - old > s->malloc_limit || static_cast<State*>(s->opaque)->refuseMemory()) return nullptr;
    void* q = std::realloc(p, size);
    if (!q) return nullptr;
    s->malloc_size += malloc_usable_size(q) - old;
    return q;
  }
  static size_t usableSize(const void* p) { return malloc_usable_size(const_cast<void*>(p)); }

  // The error's class only; see ScriptFailure.
  std::string errorName(JSValueConst error) {
    if (!JS_IsError(context, error)) return "thrown value";
    JSValue name = JS_GetPropertyStr(context, error, "name");
    std::string text = JS_IsString(name) ? takeString(context, name) : "Error";
    JS_FreeValue(context, name);
    return text;
  }

  bool isOutOfMemory(JSValueConst error) {
    if (!JS_IsError(context, error)) return false;
    JSValue message = JS_GetPropertyStr(context, error, "message");
    bool oom = JS_IsString(message) && takeString(context, message) == "out of memory";
    JS_FreeValue(context, message);
    return oom;
  }
};

JavaScriptEngine::JavaScriptEngine(JavaScriptLimits limits) : limits_(limits), state_(std::make_unique<State>()) {
  static const JSMallocFunctions allocator{&State::allocate, &State::release, &State::reallocate, &State::usableSize};
  state_->runtime = JS_NewRuntime2(&allocator, state_.get());
  if (!state_->runtime) throw std::runtime_error("JavaScript engine could not be created");
  JS_SetMemoryLimit(state_->runtime, limits_.memoryLimitBytes);
  JS_SetInterruptHandler(state_->runtime, &State::onInterrupt, state_.get());
  state_->context = JS_NewContext(state_->runtime);  // standard objects only: no os, std or network
  if (!state_->context) {
    JS_FreeRuntime(state_->runtime);
    throw std::runtime_error("JavaScript context could not be created");
  }
}

JavaScriptEngine::~JavaScriptEngine() {
  JS_FreeContext(state_->context);
  JS_FreeRuntime(state_->runtime);
}

struct JavaScriptEngine::Body {
  std::function<JSValue(JSContext*)> run;
};

ScriptEvaluation JavaScriptEngine::evaluate(const std::string& script) {
  return run(Body{[&](JSContext* ctx) { return JS_Eval(ctx, script.c_str(), script.size(), "<rule>", JS_EVAL_TYPE_GLOBAL); }});
}

ScriptEvaluation JavaScriptEngine::call(const std::string& functionName, const std::vector<ScriptValue>& arguments) {
  return run(Body{[&](JSContext* ctx) {
    JSValue global = JS_GetGlobalObject(ctx);
    JSValue function = JS_GetPropertyStr(ctx, global, functionName.c_str());
    JSValue result;
    if (!JS_IsFunction(ctx, function)) {
      result = JS_ThrowTypeError(ctx, "not a function");
    } else {
      std::vector<JSValue> values;
      try {
        for (const auto& argument : arguments) values.push_back(toJs(ctx, argument, 0));
        result = JS_Call(ctx, function, global, static_cast<int>(values.size()), values.data());
      } catch (const ConversionError&) {
        result = JS_ThrowTypeError(ctx, "argument nested too deeply");
      }
      for (auto& value : values) JS_FreeValue(ctx, value);
    }
    JS_FreeValue(ctx, function);
    JS_FreeValue(ctx, global);
    return result;
  }});
}

ScriptEvaluation JavaScriptEngine::run(const Body& body) {
  auto* ctx = state_->context;
  // Coroutines resume at other stack depths than the one the runtime was made at.
  JS_UpdateStackTop(state_->runtime);
  state_->timedOut = false;
  state_->interrupted = false;
  state_->deadline = std::chrono::steady_clock::now() + limits_.timeLimit;
  JSValue result = body.run(ctx);
  state_->deadline = State::TimePoint::max();
  ScriptEvaluation outcome;
  if (JS_IsException(result)) {
    JSValue error = JS_GetException(ctx);
    ScriptFailure failure;
    if (state_->timedOut) {
      failure.kind = ScriptFailure::Kind::timeLimitExceeded;
    } else if (state_->isOutOfMemory(error)) {
      failure.kind = ScriptFailure::Kind::memoryLimitExceeded;
    } else {
      failure.errorName = state_->errorName(error);
    }
    JS_FreeValue(ctx, error);
    outcome.failure = failure;
  } else {
    try {
      outcome.value = convert(ctx, result, 0);
    } catch (const ConversionError&) {
      outcome.failure = ScriptFailure{ScriptFailure::Kind::scriptError, "unconvertible result"};
    }
  }
  JS_FreeValue(ctx, result);
  JS_RunGC(state_->runtime);  // give a failed allocation's garbage back before the next rule
  return outcome;
}

}  // namespace halvex
