#include "platform/properties/internal/Calls.h"

#include "platform/properties/internal/Failure.h"
#include "platform/properties/internal/Tree.h"

namespace ox::props {
namespace {

// Marks a callback as running on this thread, so that it can read its own property.
class RunningCallback {
public:
    RunningCallback(const Target* target, CompHandle property)
        : m_target(target), m_property(property), m_outer(innermost) {
        innermost = this;
    }
    RunningCallback(const RunningCallback&) = delete;
    RunningCallback& operator=(const RunningCallback&) = delete;
    ~RunningCallback() { innermost = m_outer; }

    bool isNested() const {
        for (const RunningCallback* outer = m_outer; outer != nullptr; outer = outer->m_outer) {
            if (outer->m_target == m_target && outer->m_property == m_property) {
                return true;
            }
        }
        return false;
    }

private:
    static inline thread_local const RunningCallback* innermost = nullptr;

    const Target* m_target;
    CompHandle m_property;
    const RunningCallback* m_outer;
};

std::intptr_t invoke(const Target& target, CompHandle self, CompHandle subject, std::span<TaggedValue> parameters) {
    return target.function(self, subject, target.userValues.data(), target.userValues.size(), parameters.data(),
                           parameters.size());
}

const Component* nearestSuspended(const Component* component) {
    while (component != nullptr && component->suspension().depth == 0) {
        component = component->owner();
    }
    return component;
}

ValueType typeOfLetter(char letter) {
    switch (letter) {
        case 'i':
            return ValueType::Int;
        case 's':
            return ValueType::String;
        case 'p':
            return ValueType::Pointer;
        default:
            return ValueType::None;
    }
}

}  // namespace

void PendingCalls::add(const Component& component, std::optional<CallbackKind> kind) {
    for (const auto& link : component.links()) {
        if (const auto target = link.lock(); target && target->kind == kind) {
            m_calls->push_back({link, component.handle(),
                                component.owner() != nullptr ? component.owner()->handle() : kInvalidHandle});
        }
    }
}

void PendingCalls::addCallbacks(const Component& property, CallbackKind kind) {
    add(property, kind);
}

void PendingCalls::addChangeHandlers(const Component& changed) {
    if (const Component* suspended = nearestSuspended(&changed)) {
        suspended->suspension().sawChange = true;
        return;
    }
    for (const Component* each = &changed; each != nullptr; each = each->owner()) {
        add(*each, std::nullopt);
    }
}

void PendingCalls::addBelow(const Component& component) {
    if (component.suspension().depth > 0) {
        return;
    }
    if (component.isList()) {
        for (const Component* entry = component.firstEntryFrom(0); entry != nullptr; entry = entry->nextSibling()) {
            addBelow(*entry);
        }
    }
    add(component, std::nullopt);
}

void PendingCalls::addSuspendedHandlers(const Component& released) {
    if (nearestSuspended(&released) == nullptr) {
        addBelow(released);
    }
    if (released.suspension().sawChange.exchange(false) && released.owner() != nullptr) {
        addChangeHandlers(*released.owner());
    }
}

void PendingCalls::runChangeHandlers() {
    for (const Call& call : *m_calls) {
        // An earlier handler may have deleted this one.
        if (const auto target = call.target.lock()) {
            TaggedValue subject = TaggedValue::ofHandle(call.subject);
            invoke(*target, target->method, call.subject, {&subject, 1});
        }
    }
}

int PendingCalls::runCallbacks(std::span<TaggedValue> parameters) {
    for (const Call& call : *m_calls) {
        const auto target = call.target.lock();
        const RunningCallback running(target.get(), call.subject);
        if (target && !running.isNested()) {
            if (const auto result = static_cast<int>(invoke(*target, call.subject, call.owner, parameters));
                result < 0) {
                return result;
            }
        }
    }
    return PropError::None;
}

void suspendHandlers(CompHandle handle, bool suspend) {
    PendingCalls calls;
    {
        const ExclusiveLock lock;
        Component& component = tree().component(handle);
        unsigned& depth = component.suspension().depth;
        if (suspend) {
            ++depth;
        } else if (depth > 0 && --depth == 0) {
            calls.addSuspendedHandlers(component);
        }
    }
    calls.runChangeHandlers();
}

std::string_view signatureOf(std::string_view methodName) {
    const std::size_t at = methodName.rfind('@');
    require(at != std::string_view::npos, PropError::InvalidParameterList);
    const std::string_view letters = methodName.substr(at + 1);
    require(letters.find_first_of("ipv") == 0 && letters.find_first_not_of("isp", 1) == std::string_view::npos,
            PropError::InvalidParameterList);
    return letters;
}

TaggedValue callMethod(CompHandle handle, std::span<TaggedValue> parameters) {
    std::shared_ptr<const Target> target;
    CompHandle owner = kInvalidHandle;
    ValueType resultType = ValueType::None;
    {
        const SharedLock lock;
        const Component& method = tree().method(handle);
        const std::string_view letters = signatureOf(*method.name());
        require(parameters.size() >= letters.size() - 1, PropError::WrongParamCount);
        for (std::size_t i = 1; i < letters.size(); ++i) {
            require(parameters[i - 1].tag == typeOfLetter(letters[i]), PropError::InvalidParameterList);
        }
        resultType = typeOfLetter(letters.front());
        target = method.target();
        owner = method.owner()->handle();
    }
    const std::intptr_t result = invoke(*target, handle, owner, parameters);
    if (resultType == ValueType::Pointer) {
        return TaggedValue::ofPointer(std::bit_cast<void*>(result));
    }
    return resultType == ValueType::Int ? TaggedValue::ofInt(static_cast<int>(result)) : TaggedValue{};
}

}  // namespace ox::props
