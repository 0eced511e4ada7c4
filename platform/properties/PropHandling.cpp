/*
 * Puts the property library behind plain functions that return a result code and let no exception
 * out. Each function turns its raw pointers, counts and names into checked references and spans,
 * then passes them on to the component tree or to the reading, writing, storage and method-calling
 * functions. What fails on the way is thrown as a Failure and becomes the result in guarded.
 * Functions that work on tree() themselves hold an exclusive lock for the whole step, or a shared
 * one where they only look; the others enter the function they call without holding one.
 */
#include "platform/properties/PropHandling.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

#include "platform/properties/internal/Calls.h"
#include "platform/properties/internal/Failure.h"
#include "platform/properties/internal/Information.h"
#include "platform/properties/internal/Loans.h"
#include "platform/properties/internal/Reading.h"
#include "platform/properties/internal/Storage.h"
#include "platform/properties/internal/Tree.h"
#include "platform/properties/internal/Writing.h"

namespace ox {
namespace {

using namespace props;

// The functions here do not take this mutex by themselves, so it orders only those threads that
// open a list scope. It is recursive so that a thread may nest its scopes.
std::recursive_timed_mutex g_listScope;
// How many list scopes the calling thread has open, which is how often it holds g_listScope.
thread_local unsigned t_listScopeDepth = 0;

// The boundary: what `call` throws becomes the result, unless it returns one itself.
template <class Call>
int guarded(int revision, const Call& call) noexcept {
    try {
        // Tested before `call` runs, so that a caller with another revision gets its answer before
        // an argument is read or a lock taken.
        require(revision == kPhRevision, PropError::UnsupportedParameter);
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            return PropError::None;
        } else {
            return call();
        }
    } catch (const Failure& failure) {
        return failure.code;
    } catch (...) {
        // Whatever is not a Failure, such as std::bad_alloc, ends here; if it went further,
        // noexcept would terminate the process.
        return PropError::CantAccessData;
    }
}

// Runs `call` under the exclusive lock. The lock lives inside the guarded lambda, so a throw
// releases it before the failure is turned into a code. What `call` returns is dropped: a step
// that has to fail must throw.
template <class Call>
int exclusively(int revision, const Call& call) noexcept {
    return guarded(revision, [&] {
        const ExclusiveLock lock;
        call();
    });
}

template <class T>
T& given(T* pointer) {
    require(pointer != nullptr, PropError::InvalidInputParameter);
    return *pointer;
}

// A null pointer passes only with a count of 0, which gives an empty span.
template <class T>
std::span<T> given(T* items, std::size_t count) {
    require(items != nullptr || count == 0, PropError::InvalidInputParameter);
    return {items, count};
}

// Taking the address of the checked reference gives the pointer back, from which the view measures
// the text up to its terminating zero. An empty text passes, a null one does not.
std::string_view givenText(const char* text) {
    return &given(text);
}

const ValueArray& givenValues(const ValueArray* values) {
    const ValueArray& array = given(values);
    given(array.slots, array.count);
    return array;
}

// Only null selects the fallback; an empty text is a choice of its own and stays empty.
std::string_view textOr(const char* text, std::string_view fallback) {
    return text != nullptr ? text : fallback;
}

// The mode comes from the caller and may hold a number that names no enumerator, so it is compared
// with the two accepted ones.
Write givenWrite(const ValueArray* values, int first, WriteMode mode, const TaggedValue* extras, std::size_t count) {
    require(mode == WriteMode::Values || mode == WriteMode::Binary, PropError::UnsupportedParameter);
    return {givenValues(values), first, mode, given(extras, count)};
}

// `kind` is empty for a method and set for a callback.
Target givenTarget(PropFunction function, const TaggedValue* userValues, std::size_t count,
                   std::optional<CallbackKind> kind) {
    require(function != nullptr, PropError::MethodPtrInvalid);
    const auto values = given(userValues, count);
    return {function, {values.begin(), values.end()}, kInvalidHandle, kind};
}

// The handle serves both ways: on entry its low 16 bits are the index wanted in the list, on
// return it is the new component's handle. Higher bits are dropped, so 65539 asks for index 3.
std::uint16_t wantedIndex(CompHandle* handle) {
    return static_cast<std::uint16_t>(given(handle));
}

// The right side of the assignment is evaluated first, so a null `handle` fails in wantedIndex
// before anything is inserted, and a failing insert leaves the caller's index as it was.
void addEntry(ListId list, std::unique_ptr<Component> entry, CompHandle* handle) {
    *handle = tree().listById(list).insert(std::move(entry), wantedIndex(handle)).handle();
}

int cloneList(ListId* created, ListId source, const char* name, Component::Relation relation, int revision) {
    return exclusively(revision, [&] {
        // Checked before the clone is made; otherwise a null `created` would leave a list in the
        // tree whose id nobody received.
        ListId& id = given(created);
        Component& list = tree().listById(source);
        id = tree().keep(list.clone(textOr(name, *list.name()), relation));
    });
}

int handOver(const std::string& text, char* buffer, std::size_t* size) {
    // The size is exchanged before the fit is tested, so the caller learns the room needed,
    // terminating zero included, on failure too.
    const std::size_t room = std::exchange(given(size), text.size() + 1);
    // The zero needs a place as well: "abc" does not fit a room of 3 but fits 4. With a size of 0
    // this always returns, before the buffer is looked at, so a null buffer can be used to ask for
    // the size.
    if (text.size() >= room) {
        return PropError::InputBufferTooSmall;
    }
    std::copy_n(text.c_str(), text.size() + 1, &given(buffer));
    return PropError::None;
}

// Translations belong to integer properties only. Callers hold the exclusive lock while they use
// the reference.
Component& integerProperty(CompHandle handle) {
    Component& property = tree().property(handle);
    require(isInteger(property.valueType()), PropError::InvalidValueType);
    return property;
}

}  // namespace

int phGetCompInfo(CompHandle handle, CompInfo item, const TaggedValue* in, std::size_t inCount, TaggedValue* out,
                  std::size_t outCount, int revision) {
    return guarded(revision, [&] {
        require(outCount > 0, PropError::WrongParamCount);
        // Only the first element of `out` is written, however many there are.
        given(out) = getInformation(handle, item, given(in, inCount));
    });
}

int phSetCompParam(CompHandle handle, CompParam parameter, const TaggedValue* values, std::size_t count, int revision) {
    return guarded(revision, [&] { setParameter(handle, parameter, given(values, count)); });
}

int phFindComponent(CompHandle* found, CompHandle list, const char* name, int /*reserved*/, int maxDepth,
                    int revision) {
    return guarded(revision, [&] {
        // Written in both cases: together with ComponentNotFound the caller finds kInvalidHandle
        // here.
        given(found) = findBelow(list, givenText(name), maxDepth);
        return *found != kInvalidHandle ? PropError::None : PropError::ComponentNotFound;
    });
}

int phCreateList(ListId* created, const char* name, int /*sizeHint*/, std::uint32_t flags, int revision) {
    return exclusively(revision, [&] {
        ListId& id = given(created);
        id = tree().keep(std::make_unique<Component>(Component::Kind::List, givenText(name), flags));
    });
}

int phCreateFromSource(ListId* created, ListId source, const char* name, int revision) {
    return cloneList(created, source, name, Component::Relation::Independent, revision);
}

// Differs from phCreateFromSource only in the relation given to the clone. In both, a null name
// keeps the source's.
int phCopyComponent(ListId* created, ListId source, const char* name, int revision) {
    return cloneList(created, source, name, Component::Relation::Derived, revision);
}

int phAttachList(ListId parent, ListId list, CompHandle* handle, int revision) {
    return exclusively(revision, [&] {
        *handle = tree().attach(tree().listById(parent), tree().listById(list), wantedIndex(handle)).handle();
    });
}

int phCreateProperty(ListId list, const char* name, ValueType type, std::size_t valueCount, std::uint32_t flags,
                     const char* format, CompHandle* handle, int revision) {
    return exclusively(revision, [&] {
        // The property is finished, format included, before it enters the list, so a failure on
        // the way leaves the list unchanged.
        auto property = Component::makeProperty(givenText(name), type, valueCount, flags);
        if (!textOr(format, {}).empty()) {
            property->setParameter(CompParam::Format, ValueType::String, Value::ofText(format));
        }
        addEntry(list, std::move(property), handle);
    });
}

int phCreateMethod(ListId list, const char* name, PropFunction function, const TaggedValue* userValues,
                   std::size_t userCount, std::uint32_t flags, CompHandle* handle, int revision) {
    return exclusively(revision, [&] {
        // The result is dropped, so the call counts only for what it may throw. It also tests
        // `name` for null before makeMethod receives the bare pointer.
        signatureOf(givenText(name));
        addEntry(list, Component::makeMethod(name, givenTarget(function, userValues, userCount, std::nullopt), flags),
                 handle);
    });
}

int phCreateEntry116(ListId list, CompHandle* handle, const char* name, std::uint32_t storageFlags, std::uint32_t scope,
                     int revision) {
    return guarded(revision, [&] {
        *handle = importList(list, wantedIndex(handle), {givenText(name), storageFlags, scope});
    });
}

// Lookup and erasure share one lock, so no other thread can remove the list between them.
int phDeleteList(ListId list, int revision) {
    return exclusively(revision, [&] { tree().erase(tree().listById(list)); });
}

int phDeleteComponent(CompHandle handle, int revision) {
    return exclusively(revision, [&] { tree().erase(tree().component(handle)); });
}

int phReadValues(CompHandle handle, const ValueArray* values, int firstIndex, int revision) {
    return guarded(revision, [&] { readValues(handle, givenValues(values), firstIndex); });
}

int phWriteValues(CompHandle handle, const ValueArray* values, int firstIndex, WriteMode mode,
                  const TaggedValue* extras, std::size_t extraCount, int revision) {
    return guarded(revision, [&] {
        writeValues(handle, givenWrite(values, firstIndex, mode, extras, extraCount), Writer::Owner);
    });
}

// Takes the same path as phWriteValues; only the Writer differs, which tells writeValues on whose
// behalf it acts.
int phWriteValuesAsApplication(CompHandle handle, const ValueArray* values, int firstIndex, WriteMode mode,
                               const TaggedValue* extras, std::size_t extraCount, int revision) {
    return guarded(revision, [&] {
        writeValues(handle, givenWrite(values, firstIndex, mode, extras, extraCount), Writer::Application);
    });
}

// Accepts what phWriteValues accepts and checks it alike, but hands it to vetWrite and names no
// writer.
int phCheckValue(CompHandle handle, const ValueArray* values, int firstIndex, WriteMode mode, const TaggedValue* extras,
                 std::size_t extraCount, int revision) {
    return guarded(revision, [&] { vetWrite(handle, givenWrite(values, firstIndex, mode, extras, extraCount)); });
}

int phReadBinary(CompHandle handle, void* destination, std::size_t size, int index, int revision) {
    return guarded(revision, [&] { readBinary(handle, given(static_cast<char*>(destination), size), index); });
}

// The text is made anew on each call. A value that has grown since the caller asked for the size
// can therefore yield InputBufferTooSmall again, with the new size.
int phReadValueText(CompHandle handle, const char* format, char* buffer, std::size_t* size, int index, int revision) {
    return guarded(revision, [&] { return handOver(readAsText(handle, textOr(format, {}), index), buffer, size); });
}

int phReadValuesText(CompHandle handle, const char* format, const char* separator, char* buffer, std::size_t* size,
                     std::uint32_t firstIndex, std::uint32_t lastIndex, std::uint32_t /*reserved*/, int revision) {
    return guarded(revision, [&] {
        return handOver(readRangeAsText(handle, textOr(format, {}), textOr(separator, ", "), firstIndex, lastIndex),
                        buffer, size);
    });
}

int phAddTranslation(CompHandle handle, const char* name, std::int64_t value, int revision) {
    return exclusively(revision, [&] {
        Component& property = integerProperty(handle);
        // For every integer type but Int64 the value must fit 32 signed bits: 3000000000 is
        // refused there.
        require(property.valueType() == ValueType::Int64 || std::in_range<std::int32_t>(value),
                PropError::InvalidValue);
        // The change is made to a copy, as names handed out by phGetTranslations point into the
        // existing dictionary.
        Dictionary dictionary = property.dictionary() ? *property.dictionary() : Dictionary();
        const auto known = std::ranges::find(dictionary, givenText(name), &Translation::name);
        // A name stands once in the dictionary: a new one is appended, a known one gets the new
        // value. If "On" is 1 already, adding "On" as 1 again succeeds without setting a
        // dictionary.
        if (known == dictionary.end()) {
            dictionary.push_back({name, value});
        } else if (std::exchange(known->value, value) == value) {
            return;
        }
        property.setDictionary(std::move(dictionary));
    });
}

int phClearTranslations(CompHandle handle, int revision) {
    return exclusively(revision, [&] { integerProperty(handle).setDictionary({}); });
}

int phGetTranslations(CompHandle handle, const ValueArray* names, const ValueArray* values, int revision) {
    return guarded(revision, [&] {
        require(givenValues(names).type == ValueType::String && isInteger(givenValues(values).type),
                PropError::InvalidValueType);
        const SharedLock lock;
        const auto& dictionary = tree().property(handle).dictionary();
        const std::size_t size = dictionary ? dictionary->size() : 0;
        // Both arrays must have exactly as many slots as there are translations; a property
        // without a dictionary counts as having 0.
        require(names->count == size && values->count == size, PropError::SizeMismatch);
        // The slots filled below point at the dictionary's own strings, and the caller reads them
        // after the lock is gone, so the dictionary is kept for the loan first.
        keepForLoan(dictionary);
        for (std::size_t i = 0; i < size; ++i) {
            names->slots[i].text = (*dictionary)[i].name.c_str();
            values->slots[i].i64 = (*dictionary)[i].value;
        }
    });
}

int phCallMethod(CompHandle method, TaggedValue* parameters, std::size_t count, TaggedValue* result, int revision) {
    return guarded(revision, [&] {
        // The answer is held here first, so a call that fails leaves `*result` untouched; a caller
        // that does not want it passes null.
        const TaggedValue answer = callMethod(method, given(parameters, count));
        if (result != nullptr) {
            *result = answer;
        }
    });
}

int phReadPointer(CompHandle method, int userValueIndex, int /*reserved*/, void** pointer, int revision) {
    return guarded(revision, [&] {
        const SharedLock lock;
        const auto& userValues = tree().method(method).target()->userValues;
        // A negative index turns into a huge unsigned one and so fails the size test below, with
        // no test of its own.
        const auto index = static_cast<std::size_t>(userValueIndex);
        const bool isPointer = index < userValues.size() && userValues[index].tag == ValueType::Pointer;
        // An index out of range or a user value of another type is no error: the caller gets null
        // and the result None.
        given(pointer) = isPointer ? userValues[index].value.pointer : nullptr;
    });
}

int phLinkComponent(CompHandle handle, CompHandle method, int /*reserved*/, int revision) {
    // What is linked is the method's target, not the method component itself.
    return exclusively(revision, [&] { tree().component(handle).link(tree().method(method).target()); });
}

int phCreateCallback(CallbackKind kind, PropFunction function, const TaggedValue* userValues, std::size_t userCount,
                     PropCallback** created, int revision) {
    return exclusively(revision, [&] {
        require(kind == CallbackKind::BeforeRead || kind == CallbackKind::Validate, PropError::UnsupportedParameter);
        // Tested before the callback is created, as its address reaches the caller only through
        // this pointer.
        PropCallback*& callback = given(created);
        callback = tree().createCallback(givenTarget(function, userValues, userCount, kind));
    });
}

int phDeleteCallback(PropCallback* callback, int revision) {
    return exclusively(revision, [&] { tree().deleteCallback(callback); });
}

int phAttachCallback(CompHandle handle, PropCallback* callback, int revision) {
    return exclusively(revision, [&] { tree().property(handle).link(tree().callback(callback)); });
}

int phDetachCallback(CompHandle handle, PropCallback* callback, int revision) {
    return exclusively(revision, [&] { tree().property(handle).unlink(tree().callback(callback).get()); });
}

int phSaveList(ListId list, const char* name, std::uint32_t storageFlags, std::uint32_t scope, int revision) {
    return guarded(revision, [&] { saveList(list, {givenText(name), storageFlags, scope}); });
}

int phLoadList(ListId list, const char* name, std::uint32_t storageFlags, std::uint32_t scope, int revision) {
    return guarded(revision, [&] { loadList(list, {givenText(name), storageFlags, scope}); });
}

int phCheckStoredSetting(const char* name, std::uint32_t storageFlags, std::uint32_t scope, int revision) {
    return guarded(revision, [&] {
        // Absence is reported by the code that guarded also uses for unexpected exceptions, so the
        // two look alike to the caller.
        return Store(givenText(name), storageFlags, scope).exists() ? PropError::None : PropError::CantAccessData;
    });
}

int phDeleteStoredSetting(const char* name, std::uint32_t storageFlags, std::uint32_t scope, int revision) {
    return guarded(revision, [&] { Store(givenText(name), storageFlags, scope).remove(); });
}

int phScopeBegin(int /*reserved*/) {
    // The caller passes no revision to the scope functions; giving the library's own lets the
    // check in guarded succeed.
    return guarded(kPhRevision, beginLoans);
}

int phScopeEnd() {
    return guarded(kPhRevision, endLoans);
}

int phListScopeBegin(int timeout_ms) {
    return guarded(kPhRevision, [&] {
        // A negative timeout waits without limit, 0 does not wait, and 250 gives up after about
        // 250 ms with CantAccessData.
        if (timeout_ms < 0) {
            g_listScope.lock();
        } else {
            // By the system clock: ThreadSanitizer does not see a lock taken by the steady one.
            const auto deadline = std::chrono::system_clock::now() + std::chrono::milliseconds(timeout_ms);
            require(g_listScope.try_lock_until(deadline), PropError::CantAccessData);
        }
        // Reached only with the mutex held, so a wait that timed out is not counted.
        ++t_listScopeDepth;
    });
}

int phListScopeEnd() {
    return guarded(kPhRevision, [] {
        // Unlocking a mutex that the thread does not hold is undefined behaviour. The count is per
        // thread, so ending a scope that another thread began is refused here.
        require(t_listScopeDepth > 0, PropError::UnsupportedOperation);
        --t_listScopeDepth;
        // Releases one level only: after two nested begins, other threads get in after the second
        // end.
        g_listScope.unlock();
    });
}

}  // namespace ox
