#include "application/javascript/javascript_engine.h"

#include <malloc.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>

extern "C" {
#include "quickjs.h"
// Polled by the regular-expression matcher of our QuickJS build; non-zero ends the match.
extern int (*lre_interrupt_hook)(void* opaque);
}

namespace halvex {
namespace {

constexpr int kMaxConversionDepth = 64;
constexpr size_t kMallocOverhead = 8;  // the engine's own accounting of a block's bookkeeping
// Past the deadline allocations from this size on are refused at once, smaller ones only once
// the headroom is used up: the engine still gets the blocks it needs to build and throw its error,
// while a script that catches that error and goes on soon cannot allocate at all.
constexpr size_t kRefusedPastDeadline = 16 * 1024;
constexpr size_t kHeadroomPastDeadline = 256 * 1024;

class ConversionError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Converting runs script code too (getters, proxies): it stops at the deadline and at a budget of
// values, so a result cannot hold the program up or fill its memory outside the engine's limit.
struct Conversion {
  JSContext* ctx;
  std::function<bool()> pastDeadline;
  size_t valuesLeft;

  void count() {
    if (valuesLeft-- == 0) throw ConversionError("result too large");
    if (pastDeadline()) throw ConversionError("time limit exceeded");
  }
  // A property read that threw (or was interrupted) ends the conversion.
  JSValue checked(JSValue v) const {
    if (JS_IsException(v)) throw ConversionError("property read failed");
    return v;
  }
};

std::string takeString(JSContext* ctx, JSValueConst v) {
  size_t len = 0;
  const char* s = JS_ToCStringLen(ctx, &len, v);
  if (!s) throw ConversionError("text conversion failed");
  std::string out(s, len);
  JS_FreeCString(ctx, s);
  return out;
}

ScriptValue convert(Conversion& conversion, JSValueConst v, int depth) {
  JSContext* ctx = conversion.ctx;
  if (depth > kMaxConversionDepth) throw ConversionError("value nested too deeply");
  conversion.count();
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
  const int isArray = JS_IsArray(ctx, v);
  if (isArray < 0) throw ConversionError("array test failed");
  if (isArray) {
    JSValue lengthValue = conversion.checked(JS_GetPropertyStr(ctx, v, "length"));
    uint32_t length = 0;
    const int lengthRead = JS_ToUint32(ctx, &length, lengthValue);
    JS_FreeValue(ctx, lengthValue);
    if (lengthRead < 0) throw ConversionError("array length unreadable");
    ScriptValue::List list;
    for (uint32_t i = 0; i < length; ++i) {
      JSValue item = conversion.checked(JS_GetPropertyUint32(ctx, v, i));
      try {
        list.push_back(convert(conversion, item, depth + 1));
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
        JSValue item = conversion.checked(JS_GetProperty(ctx, v, properties[i].atom));
        const char* key = JS_AtomToCString(ctx, properties[i].atom);
        std::string keyText = key ? key : "";
        JS_FreeCString(ctx, key);
        try {
          map[keyText] = convert(conversion, item, depth + 1);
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
  bool refusedForLimit = false;
  size_t headroomLeft = kHeadroomPastDeadline;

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
  bool refuseMemory(size_t size) {
    if (interrupted || !pastDeadline()) return false;
    if (size >= kRefusedPastDeadline || size > headroomLeft) return true;
    headroomLeft -= size;
    return false;
  }

  static int onRegexpStep(void* opaque) {
    auto* self = static_cast<State*>(JS_GetRuntimeOpaque(JS_GetRuntime(static_cast<JSContext*>(opaque))));
    return self && self->pastDeadline() ? 1 : 0;
  }

  // The engine asks for the interrupt only every few thousand steps; a loop whose steps are big
  // native calls would run far past the deadline. Refusing memory once it has passed makes such
  // steps fail fast, so the interrupt comes soon after.
  bool overLimit(JSMallocState* s, size_t more) {
    if (s->malloc_size + more <= s->malloc_limit) return false;
    refusedForLimit = true;
    return true;
  }

  static void* allocate(JSMallocState* s, size_t size) {
    auto* self = static_cast<State*>(s->opaque);
    if (self->overLimit(s, size) || self->refuseMemory(size)) return nullptr;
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
    auto* self = static_cast<State*>(s->opaque);
    if (size > old && (self->overLimit(s, size - old) || self->refuseMemory(size))) return nullptr;
    void* q = std::realloc(p, size);
    if (!q) return nullptr;
    s->malloc_size += malloc_usable_size(q) - old;
    return q;
  }
  static size_t usableSize(const void* p) { return malloc_usable_size(const_cast<void*>(p)); }

  // A property of the thrown error as text, none when it is not a text or reading it failed. The
  // read may run script code (a getter), still under the deadline.
  std::optional<std::string> errorText(JSValueConst error, const char* property) {
    JSValue value = JS_GetPropertyStr(context, error, property);
    std::optional<std::string> text;
    if (JS_IsException(value)) {
      JS_FreeValue(context, JS_GetException(context));
    } else if (JS_IsString(value)) {
      size_t len = 0;
      if (const char* s = JS_ToCStringLen(context, &len, value)) {
        text.emplace(s, len);
        JS_FreeCString(context, s);
      }
    }
    JS_FreeValue(context, value);
    return text;
  }

  // The error's class only; see ScriptFailure.
  std::string errorName(JSValueConst error) {
    if (!JS_IsError(context, error)) return "thrown value";
    return errorText(error, "name").value_or("Error");
  }

  bool isOutOfMemory(JSValueConst error) {
    if (!JS_IsError(context, error)) return false;
    auto message = errorText(error, "message");
    return message == "out of memory" || message == "out of memory in regexp execution";
  }
};

JavaScriptEngine::JavaScriptEngine(JavaScriptLimits limits) : limits_(limits), state_(std::make_unique<State>()) {
  static const JSMallocFunctions allocator{&State::allocate, &State::release, &State::reallocate, &State::usableSize};
  state_->runtime = JS_NewRuntime2(&allocator, state_.get());
  if (!state_->runtime) throw std::runtime_error("JavaScript engine could not be created");
  JS_SetMemoryLimit(state_->runtime, limits_.memoryLimitBytes);
  JS_SetInterruptHandler(state_->runtime, &State::onInterrupt, state_.get());
  JS_SetRuntimeOpaque(state_->runtime, state_.get());
  lre_interrupt_hook = &State::onRegexpStep;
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

ScriptEvaluation JavaScriptEngine::setGlobals(const std::vector<std::pair<std::string, ScriptValue>>& globals) {
  return run(Body{[&](JSContext* ctx) {
    JSValue global = JS_GetGlobalObject(ctx);
    JSValue result = JS_NULL;
    for (const auto& [name, value] : globals) {
      JSValue converted;
      try {
        converted = toJs(ctx, value, 0);
      } catch (const ConversionError&) {
        result = JS_ThrowTypeError(ctx, "value nested too deeply");
        break;
      }
      if (JS_SetPropertyStr(ctx, global, name.c_str(), converted) < 0) {  // takes the value
        result = JS_EXCEPTION;
        break;
      }
    }
    JS_FreeValue(ctx, global);
    return result;
  }});
}

ScriptEvaluation JavaScriptEngine::global(const std::string& name) {
  return run(Body{[&](JSContext* ctx) {
    JSValue global = JS_GetGlobalObject(ctx);
    JSValue value = JS_GetPropertyStr(ctx, global, name.c_str());
    JS_FreeValue(ctx, global);
    return value;
  }});
}

ScriptEvaluation JavaScriptEngine::run(const Body& body) {
  auto* ctx = state_->context;
  // Coroutines resume at other stack depths than the one the runtime was made at.
  JS_UpdateStackTop(state_->runtime);
  state_->timedOut = false;
  state_->interrupted = false;
  state_->refusedForLimit = false;
  state_->headroomLeft = kHeadroomPastDeadline;
  state_->deadline = std::chrono::steady_clock::now() + limits_.timeLimit;
  // The deadline holds until the result or error has been examined: both may run script code.
  JSValue result = body.run(ctx);
  ScriptEvaluation outcome;
  if (JS_IsException(result)) {
    JSValue error = JS_GetException(ctx);
    ScriptFailure failure;
    // Without memory for an error object the engine throws null.
    const bool outOfMemory = !state_->timedOut && (state_->isOutOfMemory(error) ||
                                                   (state_->refusedForLimit && !JS_IsError(ctx, error)));
    if (state_->timedOut) {
      failure.kind = ScriptFailure::Kind::timeLimitExceeded;
    } else if (outOfMemory) {
      failure.kind = ScriptFailure::Kind::memoryLimitExceeded;
    } else {
      failure.errorName = state_->errorName(error);
      if (state_->timedOut) failure = ScriptFailure{ScriptFailure::Kind::timeLimitExceeded, ""};
    }
    JS_FreeValue(ctx, error);
    outcome.failure = failure;
  } else {
    Conversion conversion{ctx, [this] { return state_->pastDeadline(); }, limits_.memoryLimitBytes / 256};
    try {
      outcome.value = convert(conversion, result, 0);
    } catch (const ConversionError&) {
      JS_FreeValue(ctx, JS_GetException(ctx));  // a getter's error or the interrupt
      outcome.failure = state_->timedOut ? ScriptFailure{ScriptFailure::Kind::timeLimitExceeded, ""}
                                         : ScriptFailure{ScriptFailure::Kind::scriptError, "unconvertible result"};
    }
  }
  state_->deadline = State::TimePoint::max();
  JS_FreeValue(ctx, result);
  JS_RunGC(state_->runtime);  // give a failed allocation's garbage back before the next rule
  return outcome;
}

}  // namespace halvex
