/*
 * Exercises the callbacks of property lists (change handlers, methods, read callbacks and
 * validators) and the locking around them. The fixture nests a number in two lists and logs each
 * handle that a change handler is called with, so a test reads off which handlers ran, for which
 * entry and in what order. The thread tests probe the list scope from a second thread, because the
 * owning thread may enter it again, and finally let a writer and several readers run against lists
 * that come and go.
 */
#include <gmock/gmock.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "foundation/PropertyScopes.h"
#include "tests/platform/properties/Hooks.h"

namespace ox::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The order of the members matters. The recorder is built from hooks and log and the builders from
// root, and destruction in reverse takes the lists down before the hooks and the log that their
// handlers use. The inner list has no handler at first, so a change of the number logs the number
// and then outer.
struct Handlers : testing::Test {
    Hooks hooks;
    std::vector<CCompAccess> log;
    CCompAccess record = hooks.recordingInto(log);
    ScratchList root;
    ListBuilder outer = root.addList(0, "Outer").onChange(record);
    ListBuilder inner = outer.addList(0, "Inner");
    IntBuilder number = inner.addInt(0, "Number").onChange(record);
};

TEST_F(Handlers, RunOnlyAfterARealChangeOfValue) {
    number.value(0).max(9).hidden().doc("text");
    EXPECT_EQ(appWrite(number, 10), PropError::ValTooLarge);
    EXPECT_THAT(log, IsEmpty());

    EXPECT_EQ(appWrite(number, 1), PropError::None);
    number.count(2);
    // Setting the count logs a change as well as the write does, which makes two pairs, each from
    // the entry outwards.
    EXPECT_THAT(log, ElementsAre(number, outer, number, outer));
}

TEST_F(Handlers, RunInTheDerivedListWhereTheChangeHappened) {
    const CCompAccess derived = CComponentList::AddCopy(root, outer, "Derived");
    // Attached after the copy was made, and the derived list is still expected to run it.
    inner.onChange(record);
    set(derived, "Inner/Number", 1);
    EXPECT_THAT(log, ElementsAre(find(derived, "Inner/Number"), find(derived, "Inner"), derived));
}

TEST_F(Handlers, AreReentrantAndEndWithTheirMethod) {
    // The write inside the handler calls the handler again. It ends because the second call
    // changes nothing: 5 becomes (5 + 3) / 4 * 4 = 8, and 8 gives 11 / 4 * 4 = 8.
    const CCompAccess roundUp =
        hooks.onChange([](CCompAccess changed) { changed.propWriteI((changed.propReadI() + 3) / 4 * 4); });
    number.onChange(roundUp);
    EXPECT_EQ(number.value(5).propReadI(), 8);

    // Deletes the method's own entry from the list that holds it, after which a 5 stays a 5.
    roundUp.compGetParam3().compDeleteEntry(roundUp.compIndex());
    EXPECT_EQ(number.value(5).propReadI(), 5);
}

TEST_F(Handlers, SuspensionNestsAndFiresEachOnce) {
    {
        const CCompParamGuard first(inner, true);
        {
            const CCompParamGuard second(inner, true);
            number.value(1).value(2);
        }
        // The inner guard has ended by now, but the first one still holds the handlers back. Two
        // writes then lead to one call each.
        EXPECT_THAT(log, IsEmpty());
    }
    EXPECT_THAT(log, ElementsAre(number, outer));

    log.clear();
    { const CCompParamGuard touch(number, true); }
    // A guard on the number itself fires that handler without any write, and outer stays out of
    // the log.
    EXPECT_THAT(log, ElementsAre(number));
}

TEST_F(Handlers, MethodsGetTheirOwnHandleAndCheckedWritableParameters) {
    inner.addMethod(1, "Do@iis", hooks.of([](const MethodCall& call) {
        call.parameters[0] = TaggedValue::ofHandle(call.self.hObj());
        return static_cast<int>(call.get<std::string>(1).size());
    }));
    // The method is looked up in a copy of the list it was added to, so the handle it stores in
    // parameter 0 has to be the copy's and not the original's.
    const CCompAccess method = find(CComponentList::AddCopy(root, inner), "Do@iis");
    std::vector parameters{tagged(0), tagged("four")};
    EXPECT_EQ(callWith(method, parameters), 4);
    EXPECT_EQ(parameters[0].handle(), method.hObj());

    EXPECT_EQ(call(method, 1), PropError::WrongParamCount);
    EXPECT_EQ(call(method, 1, 2), PropError::InvalidParameterList);
    EXPECT_EQ(call(number), PropError::NotAMethod);
    EXPECT_EQ(errorOf([&] { inner.addMethod(2, "Do@x", hooks.of({})); }), PropError::InvalidParameterList);
}

TEST_F(Handlers, AReadCallbackRefreshesTheValueAndMayReadIt) {
    // The callback reads the very property it serves. That read must not start the callback again,
    // or it would never end; so each outside read adds exactly 1, and after detaching the value
    // stays at 2.
    const CCallbackHandle count(CallbackKind::BeforeRead, hooks.of([](const MethodCall& call) {
        call.self.propWriteI(call.self.propReadI() + 1);
        return 0;
    }));
    number.callback(count);
    EXPECT_EQ(number.propReadI(), 1);
    EXPECT_EQ(number.propReadFormatted(), "2");
    EXPECT_EQ(number.compDetachCallback(count).propReadI(), 2);
}

TEST_F(Handlers, AValidatorVetsApplicationsOnly) {
    const CCompAccess name = inner.addString(1, "Name");
    {
        const CCallbackHandle vet(CallbackKind::Validate, hooks.of([](const MethodCall& call) {
            return call.get<std::string>(0).starts_with('!') ? PropError::ValidationFailed : PropError::None;
        }));
        name.compAttachCallback(vet);
        EXPECT_EQ(appWrite(name, "fine!"), PropError::None);
        EXPECT_EQ(appWrite(name, "!not"), PropError::ValidationFailed);
        EXPECT_EQ(appWriteBytes(name, "!not", 4), PropError::ValidationFailed);
        EXPECT_EQ(name.propReadS(), "fine!");
        // The program's own write passes with a value that the same validator has just refused
        // from the application.
        EXPECT_EQ(name.propWriteS("!own").propReadS(), "!own");
    }
    // The callback handle went out of scope with the block, and the validator no longer applies.
    EXPECT_EQ(appWrite(name, "!now"), PropError::None);
}

TEST_F(Handlers, MayWaitForAThreadThatUsesTheLibrary) {
    // The temporary jthread is joined before the handler returns, so value(7) would hang if the
    // new thread had to wait for this one to finish.
    number.onChange(hooks.onChange(
        [&](CCompAccess changed) { std::jthread([&] { root.addInt(1, "Echo").value(changed.propReadI()); }); }));
    const CPropLibScope303 scope;
    number.value(7);
    EXPECT_EQ(text(root, "Echo"), "7");
}

TEST(Threads, ListScopesNestAndExcludeEachOther) {
    // Has to run on another thread, since the calling one could simply nest. The scope is ended
    // only if it was obtained, and get() waits for the answer.
    const auto tryElsewhere = [] {
        return std::async(std::launch::async, [] { return phListScopeBegin(1) == 0 && phListScopeEnd() == 0; }).get();
    };
    {
        const CPropLibScope303 first;
        { const CPropLibScope303 second(50000); }
        // The end of the nested scope must not have released the outer one.
        EXPECT_FALSE(tryElsewhere());
    }
    EXPECT_TRUE(tryElsewhere());
}

// What is put off until the list scope has ended runs once, in order, when the outermost one ends, and then the scope
// is free for other threads; without a scope it runs at once.
TEST(Threads, WhatWaitsForTheListScopesEndRunsOnceItIsFree) {
    const auto freeElsewhere = [] {
        return std::async(std::launch::async, [] { return phListScopeBegin(1) == 0 && phListScopeEnd() == 0; }).get();
    };
    std::vector<std::string> ran;
    const auto note = [&](std::string what) {
        // Each note probes the scope from another thread at the moment it runs, so its text
        // records whether the scope was already free.
        return [&ran, &freeElsewhere, what] { ran.push_back(what + (freeElsewhere() ? " free" : " held")); };
    };
    CPropLibScope303::whenEnded(note("alone"));
    EXPECT_EQ(ran, std::vector<std::string>{"alone free"});
    ran.clear();
    {
        const CPropLibScope303 outer;
        EXPECT_TRUE(CPropLibScope303::heldByThisThread());
        {
            const CPropLibScope303 inner;
            CPropLibScope303::whenEnded(note("first"));
        }
        // Registered after the inner scope has ended, yet nothing has run, because only the
        // outermost end counts.
        CPropLibScope303::whenEnded(note("second"));
        EXPECT_TRUE(ran.empty());
    }
    EXPECT_FALSE(CPropLibScope303::heldByThisThread());
    EXPECT_EQ(ran, (std::vector<std::string>{"first free", "second free"}));
    // A scope that was not had within its time-out puts nothing off.
    ran.clear();
    {
        const CPropLibScope303 held;
        // get() keeps this thread waiting with the scope held, so the attempt with time-out 1
        // inside has to fail.
        std::async(std::launch::async, [&] {
            const CPropLibScope303 missed(1);
            EXPECT_FALSE(CPropLibScope303::heldByThisThread());
            CPropLibScope303::whenEnded([&] { ran.push_back("at once"); });
            EXPECT_EQ(ran, std::vector<std::string>{"at once"});
        }).get();
    }
}

TEST(Threads, ReadWriteAndRestructureAtOnce) {
    constexpr int kRounds = 500;
    ScratchList root;
    const ListBuilder origin = root.addList(0, "Template");
    const CCompAccess word = origin.addString(0, "Word").value("a");
    const CCompAccess counter = root.addInt(1, "Counter");
    std::vector<std::jthread> threads;
    threads.emplace_back([&] {
        for (int i = 1; i <= kRounds; ++i) {
            // The counter goes first: once it shows i, the word of round i - 1 is complete and has
            // i - 1 letters.
            counter.propWriteI(i);
            word.propWriteS(std::string(i, 'a'));
        }
    });
    for (const char* name : {"A", "B", "C"}) {
        threads.emplace_back([&, name] {
            for (int i = 0; i < kRounds; ++i) {
                const CCompAccess derived = CComponentList::AddCopy(root, origin, name);
                // Read before the word, which can only grow in the meantime. With the reads
                // swapped, the writer could move on between them and the bound would not hold.
                const int seen = counter.propReadI();
                EXPECT_GE(static_cast<int>(derived.child(0).propReadS().size()), seen - 1);
                derived.compDelete();
            }
        });
    }
    // Destroying the jthreads joins them, so the list is at rest when its entries are checked.
    threads.clear();
    EXPECT_THAT(entryNames(root), ElementsAre("Template", "Counter"));
}

}  // namespace
}  // namespace ox::test
