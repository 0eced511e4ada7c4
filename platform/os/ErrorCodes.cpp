/*
 * Holds each thread's last error and translates in two directions: errno values to codes through a
 * switch, and codes to text through a table. A failing function stores a code before it returns,
 * and its caller fetches it on the same thread.
 */
#include "platform/os/ErrorCodes.h"

#include <cerrno>

namespace ox::os {
namespace {

// Each thread starts with success, and a failure on one thread does not overwrite the code of
// another.
thread_local ErrorCode threadsLastError = kErrorSuccess;

// Searched from the top, so the order is free; a code without an entry here yields an empty text.
constexpr struct {
    ErrorCode code;
    const char* text;
} kTexts[] = {
    {kErrorSuccess, "The operation succeeded."},
    {kErrorFileNotFound, "The file was not found."},
    {kErrorPathNotFound, "The path was not found."},
    {kErrorAccessDenied, "Access is denied."},
    {kErrorInvalidHandle, "The handle is invalid."},
    {kErrorNotEnoughMemory, "There is not enough memory."},
    {kErrorInvalidData, "The data is invalid."},
    {kErrorGenFailure, "The device or the system failed."},
    {kErrorSharingViolation, "The file or device is in use."},
    {kErrorNotSupported, "The request is not supported."},
    {kErrorInvalidParameter, "A parameter is invalid."},
    {kErrorDiskFull, "The disk is full."},
    {kErrorSemTimeout, "The time-out has expired."},
    {kErrorInsufficientBuffer, "The buffer is too small."},
    {kErrorAlreadyExists, "The object exists already."},
    {kErrorMoreData, "More data is available."},
    {kErrorNoMoreItems, "There are no more items."},
    {kErrorNotOwner, "The caller does not own the mutex."},
    {kErrorTooManyPosts, "The semaphore would exceed its maximum."},
    {kErrorOperationAborted, "The transfer was aborted."},
    {kErrorIoIncomplete, "The transfer has not finished."},
    {kErrorIoPending, "The transfer is in progress."},
    {kErrorKeyDeleted, "The registry key has been deleted."},
    {kErrorDeviceNotConnected, "The device is not connected."},
    {kErrorNoSystemResources, "The system's resources are exhausted."},
};

}  // namespace

ErrorCode lastError() {
    return threadsLastError;
}

// The code stays until the next call on this thread, so it says something only right after a
// reported failure.
void setLastError(ErrorCode code) {
    threadsLastError = code;
}

std::string errorText(ErrorCode code) {
    for (const auto& entry : kTexts) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return {};
}

// Takes the number as a parameter so that a std::error_code value can be translated as well as
// errno. Several numbers share a code, so the result cannot be turned back: EMFILE and ENOBUFS
// give the same one.
ErrorCode errorFromErrno(int number) {
    switch (number) {
        case 0:
            return kErrorSuccess;
        case ENOENT:
            return kErrorFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
            return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        // What open() reports when a folder is opened for writing.
        case EISDIR:
            return kErrorAccessDenied;
        case EBADF:
            return kErrorInvalidHandle;
        case ENOMEM:
            return kErrorNotEnoughMemory;
        case EBUSY:
            return kErrorSharingViolation;
        // What ioctl() reports for a request that the device does not know, so controlDevice ends
        // here for those.
        case ENOTTY:
        case ENOTSUP:
            return kErrorNotSupported;
        case EINVAL:
            return kErrorInvalidParameter;
        case ENOSPC:
        case EDQUOT:
            return kErrorDiskFull;
        case EEXIST:
            return kErrorAlreadyExists;
        case ENODEV:
        case ENXIO:
            return kErrorDeviceNotConnected;
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
            return kErrorNoSystemResources;
        // A number not listed, such as EIO, still becomes a failure and never success.
        default:
            return kErrorGenFailure;
    }
}

}  // namespace ox::os
