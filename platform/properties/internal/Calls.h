// Calls into client code. They are gathered under the tree's lock and made once it is released.
#pragma once

#include <memory>
#include <span>

#include "platform/properties/internal/Component.h"
#include "platform/properties/internal/SmallVector.h"

namespace ox::props {

class PendingCalls {
public:
    // The handlers of a property whose value has changed, and of the lists around it, innermost first.
    void addChangeHandlers(const Component& changed);
    // The handlers that are due when a suspension has ended.
    void addSuspendedHandlers(const Component& released);
    void addCallbacks(const Component& property, CallbackKind kind);

    bool empty() { return m_calls->empty(); }

    // Without the lock.
    void runChangeHandlers();
    // Stops at the first negative result, and returns it.
    int runCallbacks(std::span<TaggedValue> parameters = {});

private:
    struct Call {
        std::weak_ptr<const Target> target;
        CompHandle subject;
        CompHandle owner;
    };

    void add(const Component& component, std::optional<CallbackKind> kind);
    void addBelow(const Component& component);

    SmallVector<Call> m_calls;
};

// These take the lock themselves.
void suspendHandlers(CompHandle handle, bool suspend);
TaggedValue callMethod(CompHandle handle, std::span<TaggedValue> parameters);

// The letters behind the '@' of a method's name; a Failure when they are no signature.
std::string_view signatureOf(std::string_view methodName);

}  // namespace ox::props
