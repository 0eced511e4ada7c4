// Publishes member functions as methods, change handlers and callbacks of the property library. The
// library calls them on whichever thread calls the method or touches the property, holding no lock.
//
//     int ImageRequestWaitFor(int timeout_ms, unsigned queue);
//     list.addMethod(Entry::WaitFor, "ImageRequestWaitFor@iii", handler<&CDriver::ImageRequestWaitFor>(this));
//
//     int OnCameraPropChanged(CCompAccess changed);
//     auto changed = callbacks.addMethod(kAnyIndex, "Changed@ii", handler<&Func::OnCameraPropChanged>(this));
//     list.addInt(Entry::TriggerMode, "TriggerMode").onChange(changed);
//
//     handler<&Func::MotorFocusMoveRelative, true>(this)   // constants go in front of the parameters
//
// The member's arguments are taken from the call's parameters in order: integers, bool, enumerations,
// CCompAccess, std::string. A parameter that is missing, null or of another type answers
// Result::MissingParameter without a call. A member that checks for itself, writes a parameter or needs
// the method's own handle takes a `const MethodCall&` instead. It may return an int, a pointer or nothing.
//
// The object's class needs a public `GetLogWriter()`. An exception is logged there and answers
// Result::InternalError.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "foundation/CompAccess.h"

namespace ox {

class LogMsgWriter;

// One call from the library.
struct MethodCall {
    // The method in the list where it was called, which may be a derived one. For a callback: the property.
    CCompAccess self;
    // Writable, for results. A change handler finds the linked component at 0, a validation callback
    // the values that are about to be written.
    std::span<TaggedValue> parameters;

    // Whether get<T> may be asked for that parameter.
    template <class T>
    bool has(std::size_t index) const {
        if (index >= parameters.size()) {
            return false;
        }
        const TaggedValue& parameter = parameters[index];
        if constexpr (std::is_same_v<T, std::string>) {
            return parameter.tag == ValueType::String && parameter.value.text != nullptr;
        } else {
            return parameter.tag == ValueType::Int;
        }
    }

    template <class T>
    T get(std::size_t index) const {
        const TaggedValue& parameter = parameters[index];
        if constexpr (std::is_same_v<T, std::string>) {
            return parameter.value.text;
        } else if constexpr (std::is_same_v<T, CCompAccess>) {
            return CCompAccess(parameter.handle());
        } else {
            static_assert(std::is_integral_v<T> || std::is_enum_v<T>);
            return static_cast<T>(parameter.value.i);
        }
    }
};

// A plain function and the object it works on, if any.
struct Handler {
    PropFunction function = nullptr;
    void* object = nullptr;
};

struct ObjectHandlerBase {
    template <class Owner>
    static LogMsgWriter* logWriter(Owner& owner) {
        if constexpr (std::is_pointer_v<decltype(owner.GetLogWriter())>) {
            return owner.GetLogWriter();
        } else {
            return &owner.GetLogWriter();
        }
    }

    // Only inside a catch block. Reports any exception: one of the module's with its code, and others,
    // which are programming errors, all the same. The global writer stands in for a null one.
    static void logCurrentException(LogMsgWriter* log) noexcept;

private:
    static void logRethrown(LogMsgWriter& writer);
};

// Finds the object in the first user value and runs `function(object)`; no exception gets past it.
template <class Owner, class Function>
std::intptr_t ObjectHandlerCall(Function function, const TaggedValue* userValues, std::size_t userCount) {
    if (userCount == 0 || userValues[0].tag != ValueType::Pointer || userValues[0].value.pointer == nullptr) {
        return Result::InvalidObject;
    }
    Owner& owner = *static_cast<Owner*>(userValues[0].value.pointer);
    try {
        return function(owner);
    } catch (...) {
        ObjectHandlerBase::logCurrentException(ObjectHandlerBase::logWriter(owner));
        return Result::InternalError;
    }
}

// The stub of one member function.
template <class Owner, auto Member, auto... Constants>
class MemberFunctionHandler {
public:
    static std::intptr_t stub(CompHandle self, CompHandle /*subject*/, const TaggedValue* userValues,
                              std::size_t userCount, TaggedValue* parameters, std::size_t parameterCount) {
        const MethodCall call{CCompAccess(self), {parameters, parameterCount}};
        constexpr std::size_t kTaken = std::tuple_size_v<Arguments> - sizeof...(Constants);
        return ObjectHandlerCall<Owner>(
            [&](Owner& owner) { return unpack(owner, call, std::make_index_sequence<kTaken>()); }, userValues,
            userCount);
    }

private:
    template <class Returned, class Class, class... Args>
    static std::tuple<std::decay_t<Args>...> argumentsOf(Returned (Class::*)(Args...));
    template <class Returned, class Class, class... Args>
    static std::tuple<std::decay_t<Args>...> argumentsOf(Returned (Class::*)(Args...) const);

    using Arguments = decltype(argumentsOf(Member));
    template <std::size_t Index>
    using Parameter = std::tuple_element_t<sizeof...(Constants) + Index, Arguments>;

    template <std::size_t... Index>
    static std::intptr_t unpack(Owner& owner, [[maybe_unused]] const MethodCall& call, std::index_sequence<Index...>) {
        if constexpr ((std::is_same_v<Parameter<Index>, MethodCall> || ...)) {
            return invoke(owner, call);
        } else {
            if (!(call.has<Parameter<Index>>(Index) && ...)) {
                return Result::MissingParameter;
            }
            return invoke(owner, call.get<Parameter<Index>>(Index)...);
        }
    }

    template <class... Args>
    static std::intptr_t invoke(Owner& owner, const Args&... args) {
        using Returned = decltype((owner.*Member)(Constants..., args...));
        if constexpr (std::is_void_v<Returned>) {
            (owner.*Member)(Constants..., args...);
            return Result::Ok;
        } else if constexpr (std::is_pointer_v<Returned>) {
            return reinterpret_cast<std::intptr_t>((owner.*Member)(Constants..., args...));
        } else {
            return static_cast<int>((owner.*Member)(Constants..., args...));
        }
    }
};

// Binds a member function to its object, which must outlive the method or callback.
template <auto Member, auto... Constants, class Owner>
Handler handler(Owner* owner) {
    return {&MemberFunctionHandler<Owner, Member, Constants...>::stub, owner};
}

// Owns a callback object of the library, to be attached to properties with compAttachCallback.
// Destroying it also silences it wherever it is still attached.
class CCallbackHandle {
public:
    CCallbackHandle(CallbackKind kind, Handler target);
    CCallbackHandle(const CCallbackHandle&) = delete;
    CCallbackHandle& operator=(const CCallbackHandle&) = delete;
    ~CCallbackHandle();

    PropCallback* object() const { return m_object; }

private:
    PropCallback* m_object = nullptr;
};

}  // namespace ox
