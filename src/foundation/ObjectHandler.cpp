#include "foundation/ObjectHandler.h"

#include <exception>
#include <string>

#include "foundation/LogMsgWriter.h"

namespace ox {
namespace {

constexpr char kOrigin[] = "ox::ObjectHandlerCall";
constexpr char kReplacement = '#';

}  // namespace

void ObjectHandlerBase::logCurrentException(LogMsgWriter* log) noexcept {
    try {
        logRethrown(log != nullptr ? *log : globalLogWriter());
    } catch (...) {  // NOLINT(bugprone-empty-catch): a report that fails must not fail the call
    }
}

void ObjectHandlerBase::logRethrown(LogMsgWriter& writer) {
    try {
        throw;
    } catch (const Eox& error) {
        const std::string message = LogMsgWriter::replaceInvalidLogChars(error.getErrorString(), kReplacement);
        writer.writeError("%s: Exception: %s(%d)\n", kOrigin, message.c_str(), error.getErrorCode());
    } catch (const std::exception& error) {
        // Not one of the module's own, but it must not reach the library either.
        const std::string message = LogMsgWriter::replaceInvalidLogChars(error.what(), kReplacement);
        writer.writeError("%s: Unexpected exception: %s\n", kOrigin, message.c_str());
    } catch (...) {
        writer.writeError("%s: Unexpected exception of an unknown type\n", kOrigin);
    }
}

}  // namespace ox
