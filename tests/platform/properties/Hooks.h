// Methods and callbacks made of lambdas, without the module's stubs in between.
#pragma once

#include <functional>
#include <list>

#include "tests/support/PropertyTesting.h"

namespace ox::test {

class Hooks {
public:
    using Body = std::function<int(const MethodCall&)>;

    Handler of(Body body) { return {&run, &m_bodies.emplace_back(std::move(body))}; }

    // A change handler that hands the linked component to `action`.
    CCompAccess onChange(std::function<void(CCompAccess)> action) {
        const std::string name = "Changed" + std::to_string(m_bodies.size()) + "@ii";
        return m_methods.addMethod(kAnyIndex, name, of([action](const MethodCall& call) {
                                       action(call.get<CCompAccess>(0));
                                       return -1;  // nobody may care
                                   }));
    }
    CCompAccess recordingInto(std::vector<CCompAccess>& log) {
        return onChange([&log](CCompAccess changed) { log.push_back(changed); });
    }

private:
    static std::intptr_t run(CompHandle self, CompHandle, const TaggedValue* user, std::size_t, TaggedValue* parameters,
                             std::size_t count) {
        return (*static_cast<Body*>(user->value.pointer))({CCompAccess(self), {parameters, count}});
    }

    std::list<Body> m_bodies;
    ScratchList m_methods;
};

}  // namespace ox::test
