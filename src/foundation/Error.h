// The exception family. Inside the module every failure travels as an Eox: a message and a negative
// code. Every boundary to the framework catches it, logs it and returns a code of Result.h.
// The exceptions of the property library are in PropertyErrors.h.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <utility>

#include "foundation/Result.h"

namespace ox {

class Eox : public std::exception {
public:
    Eox(std::string message, int code) : m_message(std::move(message)), m_code(code) {}

    const std::string& getErrorString() const noexcept { return m_message; }
    int getErrorCode() const noexcept { return m_code; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
    int m_code;
};

// A member of the family `Base` that always carries the same code. Made from a message.
template <class Base, int Code>
class CodedError : public Base {
public:
    static constexpr int kCode = Code;
    explicit CodedError(std::string message) : Base(std::move(message), Code) {}
};

// Driver core

struct EDriver : Eox {
    using Eox::Eox;
};
struct ERequest : EDriver {
    using EDriver::EDriver;
};
struct EInternalError : CodedError<EDriver, Result::InternalError> {
    using CodedError::CodedError;
};

// Buffers and layouts

struct EBuffer : Eox {
    using Eox::Eox;
};
struct ENoBufferAvailable : CodedError<EBuffer, -4050> {
    ENoBufferAvailable() : CodedError("No Buffer Available") {}
};
struct EInternalMemBlock : CodedError<EBuffer, -4051> {
    using CodedError::CodedError;
};
struct EMaxBufferSizeExceeded : CodedError<EBuffer, -4052> {
    EMaxBufferSizeExceeded(std::size_t wanted, std::size_t available)
        : CodedError("Too much memory requested. Wanted: " + std::to_string(wanted) +
                     ", have: " + std::to_string(available)) {}
};
struct EImageLayout : CodedError<Eox, -4070> {
    using CodedError::CodedError;
};

// Filters

struct EFilter : Eox {
    using Eox::Eox;
};
struct EInvalidInputFormat : CodedError<EFilter, -4000> {
    using CodedError::CodedError;
};
struct EInvalidOutputFormat : CodedError<EFilter, -4001> {
    using CodedError::CodedError;
};
struct EImageProcessing : CodedError<EFilter, -4002> {
    using CodedError::CodedError;
};

// Reports a failed imaging primitive. `where` is the qualified name of the calling routine, `status`
// what the primitive returned and `text` the primitive's name in parentheses.
[[noreturn]] inline void ThrowInternalException(const std::string& where, int status, const std::string& text) {
    throw EImageProcessing(where + " raised an internal exception (errorCode: " + std::to_string(status) + ", " + text +
                           ")");
}

// USB

struct EoxUSB : Eox {
    using Eox::Eox;
};
struct EResettingFIFOFailed : CodedError<EoxUSB, -5000> {
    EResettingFIFOFailed() : CodedError("Failed to reset FIFO") {}
};
struct EI2CAccessFailed : CodedError<EoxUSB, -5001> {
    using CodedError::CodedError;
};
struct EGeneralFX2Failure : CodedError<EoxUSB, -5002> {
    using CodedError::CodedError;
};
struct EDeviceNotOpen : CodedError<EoxUSB, -5003> {
    EDeviceNotOpen() : CodedError("Device not open") {}
};
struct EGeneralUSBDeviceError : CodedError<EoxUSB, -5004> {
    using CodedError::CodedError;
};
struct EEndpointInvalid : CodedError<EoxUSB, -5005> {
    EEndpointInvalid() : CodedError("Invalid USB endpoint") {}
};
struct EI2CAccessDenied : CodedError<EoxUSB, -5006> {
    using CodedError::CodedError;
};
struct EI2CSubAddressOutOfBounds : CodedError<EoxUSB, -5007> {
    using CodedError::CodedError;
};

}  // namespace ox
