// The system error codes that the module tests for and prints, and each thread's last error.
#pragma once

#include <cstdint>
#include <string>

namespace ox::os {

using ErrorCode = uint32_t;

constexpr ErrorCode kErrorSuccess = 0;
constexpr ErrorCode kErrorFileNotFound = 2;
constexpr ErrorCode kErrorPathNotFound = 3;
constexpr ErrorCode kErrorAccessDenied = 5;
constexpr ErrorCode kErrorInvalidHandle = 6;
constexpr ErrorCode kErrorNotEnoughMemory = 8;
constexpr ErrorCode kErrorInvalidData = 13;
constexpr ErrorCode kErrorGenFailure = 31;
constexpr ErrorCode kErrorSharingViolation = 32;
constexpr ErrorCode kErrorNotSupported = 50;
constexpr ErrorCode kErrorInvalidParameter = 87;
constexpr ErrorCode kErrorDiskFull = 112;
constexpr ErrorCode kErrorSemTimeout = 121;
constexpr ErrorCode kErrorInsufficientBuffer = 122;
constexpr ErrorCode kErrorAlreadyExists = 183;
constexpr ErrorCode kErrorMoreData = 234;
constexpr ErrorCode kErrorNoMoreItems = 259;
constexpr ErrorCode kErrorNotOwner = 288;
constexpr ErrorCode kErrorTooManyPosts = 298;
constexpr ErrorCode kErrorOperationAborted = 995;
constexpr ErrorCode kErrorIoIncomplete = 996;
constexpr ErrorCode kErrorIoPending = 997;
constexpr ErrorCode kErrorKeyDeleted = 1018;
constexpr ErrorCode kErrorDeviceNotConnected = 1167;
constexpr ErrorCode kErrorNoSystemResources = 1450;

ErrorCode lastError();
void setLastError(ErrorCode code);

// One line of text; empty for a code that has none.
std::string errorText(ErrorCode code);

ErrorCode errorFromErrno(int number);

}  // namespace ox::os
