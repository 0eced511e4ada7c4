// What the driver answers to the framework: 0 or a positive value on success, else one of these.
// They are plain ints, so `return Result::NoFreeRequest;` needs no cast.
#pragma once

namespace ox::Result {

enum : int {
    Ok = 0,
    NotInitialised = -2100,  // also: the device handle names no device
    DeviceInUse = -2102,
    InvalidInput = -2108,
    InvalidObject = -2111,  // a method's first user value is missing or is no object pointer
    MissingParameter = -2112,
    WrongParameterCount = -2113,
    RequestAlreadyUnlocked = -2115,  // or in use
    InvalidRequestNumber = -2116,
    NoFreeRequest = -2118,
    RequestWaitTimeout = -2119,
    UnsupportedParameter = -2120,
    InvalidState = -2122,
    UserBufferEmpty = -2123,
    InternalError = -2124,  // also: an exception was caught at a boundary
    NotSupported = -2127,
    WrongPassword = -2128,
    FileOpenFailed = -2129,
    NoLibWideFeatures = -2133,
    EventWaitTimeout = -2134,
    WaitAbandoned = -2135,  // the wait ended without a result
    NotAvailable = -2136,
    RequestNotFree = -2137,
    UserBufferNull = -2138,
    UserBufferMisaligned = -2139,
    DeviceRemoved = -2140,
    PatternLoadFailed = -2143,
    InvalidResultQueue = -2144,
};

}  // namespace ox::Result
