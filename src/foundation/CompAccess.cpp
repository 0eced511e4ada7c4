#include "foundation/CompAccess.h"

#include <limits>

#include "foundation/ObjectHandler.h"
#include "foundation/PropertyScopes.h"
#include "platform/properties/PropHandling.h"

namespace ox {
namespace {

constexpr std::size_t kFirstTextBufferSize = 8192;

const char* textOrNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

std::string copyOf(const char* lent) {
    return lent != nullptr ? lent : "";
}

// `read(buffer, size)` is repeated with twice the room until the text fits.
template <class Read>
std::string readGrowingText(CCompAccess property, const Read& read) {
    for (std::size_t room = kFirstTextBufferSize;; room *= 2) {
        std::vector<char> buffer(room);
        std::size_t size = room;
        const int result = read(buffer.data(), &size);
        if (result == PropError::None) {
            return buffer.data();
        }
        if (result != PropError::InputBufferTooSmall) {
            property.throwException(result);
        }
    }
}

using CloneFunction = int (*)(ListId*, ListId, const char*, int);

CCompAccess addClone(CloneFunction clone, CCompAccess list, CCompAccess source, const std::string& name,
                     EntryIndex index) {
    const ListId parent = list.compGetListID();
    const std::string newName = name.empty() ? source.name() : name;
    ListId created = kInvalidHandle;
    if (const int result = clone(&created, source.compGetListID(), newName.c_str(), kPhRevision)) {
        list.throwException(result);
    }
    return list.listAttach(parent, created, newName, index);
}

void visitEntries(CCompAccess list, const ComponentFunctor& functor) {
    for (const CCompAccess entry : list.children()) {
        if (entry.isList()) {
            visitEntries(entry, functor);
        }
        functor(entry);
    }
}

}  // namespace

CCompAccess CCompAccess::check(int code) const {
    if (code != PropError::None) [[unlikely]] {
        throwException(code);
    }
    return *this;
}

CCompAccess CCompAccess::check(int code, const std::string& context) const {
    if (code != PropError::None) {
        throwException(code, context);
    }
    return *this;
}

TaggedValue CCompAccess::compGetInfo(CompInfo item, const TaggedValue* in, std::size_t inCount) const {
    TaggedValue answer;
    check(phGetCompInfo(m_handle, item, in, inCount, &answer, 1));
    return answer;
}

CCompAccess CCompAccess::related(CompInfo item) const {
    return CCompAccess(compGetInfo(item).handle());
}

CCompAccess CCompAccess::lookUp(CompInfo item, const std::string& name) const {
    const TaggedValue in = TaggedValue::ofText(name.c_str());
    TaggedValue answer;
    check(phGetCompInfo(m_handle, item, &in, 1, &answer, 1), name);
    return CCompAccess(answer.handle());
}

bool CCompAccess::compIsValid() const noexcept {
    TaggedValue exists;
    return m_handle != kInvalidHandle &&
           phGetCompInfo(m_handle, CompInfo::Exists, nullptr, 0, &exists, 1) == PropError::None && exists.value.i != 0;
}

CCompAccess CCompAccess::operator[](EntryIndex index) const {
    const CCompAccess sibling((m_handle & kListIdMask) | index.value);
    return sibling.compIsValid() ? sibling : invalid();
}

CCompAccess CCompAccess::compFind(const std::string& name) const {
    return lookUp(CompInfo::FindSibling, name);
}

bool CCompAccess::compHasChild(const std::string& name) const {
    const TaggedValue in = TaggedValue::ofText(name.c_str());
    return compGetInfo(CompInfo::HasSibling, &in, 1).value.i != 0;
}

CCompAccess CCompAccess::compGetParam3() const {
    return related(CompInfo::Owner);
}

CCompAccess CCompAccess::compGetParam13() const {
    return related(CompInfo::NextSibling);
}

CCompAccess CCompAccess::compGetParam14() const {
    return related(CompInfo::FirstSibling);
}

CCompAccess CCompAccess::child(EntryIndex index) const {
    return CCompAccess(compGetListID())[index];
}

CCompAccess CCompAccess::findChild(const std::string& name) const {
    CompHandle found = kInvalidHandle;
    if (const int result = phFindComponent(&found, m_handle, name.c_str(), 0, 0);
        result != PropError::ComponentNotFound) {
        check(result);
    }
    return CCompAccess(found);
}

std::vector<CCompAccess> CCompAccess::children() const {
    std::vector<CCompAccess> entries;
    for (CCompAccess entry = compFirstChild(); entry != invalid(); entry = entry.compGetParam13()) {
        entries.push_back(entry);
    }
    return entries;
}

CCompAccess CCompAccess::compFirstChild() const {
    return related(CompInfo::FirstChild);
}

CCompAccess CCompAccess::compFindByPath(const std::string& path) const {
    return lookUp(CompInfo::FindByPath, path);
}

CCompAccess CCompAccess::compFindByName(const std::string& name, int reserved, int maxDepth) const {
    CompHandle found = kInvalidHandle;
    check(phFindComponent(&found, m_handle, name.c_str(), reserved, maxDepth), name);
    return CCompAccess(found);
}

int CCompAccess::compGetParam12() const {
    return compGetInfo(CompInfo::EntryCount).value.i;
}

std::uint16_t CCompAccess::compFirstFreeIndex() const {
    return static_cast<std::uint16_t>(compGetInfo(CompInfo::FirstFreeIndex).value.i);
}

ListId CCompAccess::compGetListID() const {
    return compGetInfo(CompInfo::ListId).handle();
}

std::string CCompAccess::name() const {
    const CPropLibScope301 scope;
    return copyOf(compGetInfo(CompInfo::Name).value.text);
}

CompType CCompAccess::type() const {
    return static_cast<CompType>(compGetInfo(CompInfo::Type).value.i);
}

std::uint32_t CCompAccess::flags() const {
    return static_cast<std::uint32_t>(compGetInfo(CompInfo::Flags).value.i);
}

Level CCompAccess::level() const {
    const TaggedValue id = TaggedValue::ofInt(static_cast<int>(CompParam::Level));
    return static_cast<Level>(compGetInfo(CompInfo::Parameter, &id, 1).value.i);
}

std::string CCompAccess::textParam(CompParam parameter) const {
    const CPropLibScope301 scope;
    const TaggedValue id = TaggedValue::ofInt(static_cast<int>(parameter));
    const TaggedValue answer = compGetInfo(CompInfo::Parameter, &id, 1);
    return answer.tag == ValueType::String ? copyOf(answer.value.text) : "";
}

std::uint32_t CCompAccess::compGetInfo15() const {
    return static_cast<std::uint32_t>(compGetInfo(CompInfo::ChangeStamp).value.i);
}

CCompAccess CCompAccess::compGetParam23() const {
    return related(CompInfo::ValueHolder);
}

std::int64_t CCompAccess::compGetParam42() const {
    return compGetInfo(CompInfo::UserData).value.i64;
}

CCompAccess CCompAccess::compGetParam43() const {
    return related(CompInfo::ChangeHandler);
}

CCompAccess CCompAccess::compSetParam(CompParam parameter, const TaggedValue* values, std::size_t count) const {
    return check(phSetCompParam(m_handle, parameter, values, count));
}

CCompAccess CCompAccess::compSetDocString(const std::string& text) const {
    return compSetParam(CompParam::DocString, TaggedValue::ofText(text.c_str()));
}

CCompAccess CCompAccess::compSetDescription(const std::string& text) const {
    return compSetParam(CompParam::Description, TaggedValue::ofText(text.c_str()));
}

CCompAccess CCompAccess::compSetParam31S(const std::string& caption) const {
    return compSetParam(CompParam::Caption, TaggedValue::ofText(caption.c_str()));
}

CCompAccess CCompAccess::compSetParam42(void* userData) const {
    return compSetParam(CompParam::UserData, TaggedValue::ofPointer(userData));
}

CCompAccess CCompAccess::compSetParam45(IntValue level) const {
    return compSetParam(CompParam::Level, TaggedValue::ofInt(level.value));
}

CCompAccess CCompAccess::setDisplayName(const std::string& text) const {
    return compSetParam(CompParam::DisplayName, TaggedValue::ofText(text.c_str()));
}

CCompAccess CCompAccess::compModifyFlags(bool on, std::uint32_t mask) const {
    const TaggedValue values[] = {TaggedValue::ofInt64(on), TaggedValue::ofInt64(mask)};
    return compSetParam(CompParam::Flags, values, std::size(values));
}

CCompAccess CCompAccess::setValCount(std::size_t count) const {
    return compSetParam(CompParam::ValueCount, TaggedValue::ofInt64(static_cast<std::int64_t>(count)));
}

CCompAccess CCompAccess::propRegister(const std::string& name, ValueType type, std::uint32_t flags,
                                      std::size_t valueCount, const std::string& format, EntryIndex index) const {
    CompHandle handle = index.value;
    check(phCreateProperty(compGetListID(), name.c_str(), type, valueCount, flags, textOrNull(format), &handle), name);
    return CCompAccess(handle);
}

CCompAccess CCompAccess::methRegister(const std::string& name, PropFunction function, const TaggedValue* userValues,
                                      std::size_t userCount, std::uint32_t flags, EntryIndex index) const {
    CompHandle handle = index.value;
    check(phCreateMethod(compGetListID(), name.c_str(), function, userValues, userCount, flags, &handle), name);
    return CCompAccess(handle);
}

CCompAccess CCompAccess::listRegister(const std::string& name, int sizeHint, std::uint32_t flags,
                                      EntryIndex index) const {
    const ListId parent = compGetListID();
    ListId created = kInvalidHandle;
    check(phCreateList(&created, name.c_str(), sizeHint, flags));
    return listAttach(parent, created, name, index);
}

CCompAccess CCompAccess::listAttach(ListId parent, ListId list, const std::string& name, EntryIndex index) const {
    CompHandle handle = index.value;
    if (const int result = phAttachList(parent, list, &handle)) {
        // A list that has an owner was never ours to delete.
        if (result != PropError::ComponentHasOwnerAlready) {
            phDeleteList(list);
        }
        throwException(result, name);
    }
    return CCompAccess(handle);
}

CCompAccess CCompAccess::compCreateFromSource(CCompAccess source, const std::string& name, EntryIndex index) const {
    return addClone(phCreateFromSource, *this, source, name, index);
}

CCompAccess CComponentList::AddCopy(CCompAccess list, CCompAccess source, const std::string& name, EntryIndex index) {
    return addClone(phCopyComponent, list, source, name, index);
}

CCompAccess CCompAccess::compCreate116(const std::string& fileName, std::uint32_t storageFlags, std::uint32_t scope,
                                       EntryIndex index) const {
    const CPropLibScope303 listScope;
    CompHandle handle = index.value;
    check(phCreateEntry116(compGetListID(), &handle, fileName.c_str(), storageFlags, scope), fileName);
    return CCompAccess(handle);
}

void CCompAccess::compDelete() const {
    check(phDeleteList(compGetListID()));
}

void CCompAccess::compDeleteEntry(EntryIndex index) const {
    check(phDeleteComponent(compGetListID() | index.value));
}

void CCompAccess::listLoad(const std::string& name, std::uint32_t storageFlags, std::uint32_t scope) const {
    const CPropLibScope303 listScope;
    check(phLoadList(compGetListID(), name.c_str(), storageFlags, scope), name);
}

void CCompAccess::listSave(const std::string& name, std::uint32_t storageFlags, std::uint32_t scope) const {
    const CPropLibScope303 listScope;
    check(phSaveList(compGetListID(), name.c_str(), storageFlags, scope), name);
}

ValueSlot CCompAccess::readSlot(ValueType type, int index) const {
    ValueSlot slot;
    const ValueArray values{type, 1, &slot};
    check(phReadValues(m_handle, &values, index));
    return slot;
}

std::string CCompAccess::propReadS(int index) const {
    const CPropLibScope301 scope;
    return copyOf(readSlot(ValueType::String, index).text);
}

void CCompAccess::propReadVals(ValBuffer& buffer, int firstIndex) const {
    const ValueArray values = buffer.array();
    check(phReadValues(m_handle, &values, firstIndex));
}

void CCompAccess::propReadIVector(std::vector<int>& values, std::uint32_t firstIndex, std::uint32_t lastIndex) const {
    const auto count = static_cast<std::uint32_t>(valCount());
    const std::uint32_t end = lastIndex == kLastValue ? count : lastIndex + 1;
    if (firstIndex > end || end > count) {
        throwException(PropError::ValIDOutOfBounds);
    }
    ValBuffer buffer(ValueType::Int, end - firstIndex);
    propReadVals(buffer, static_cast<int>(firstIndex));
    values.resize(buffer.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = buffer[i].i;
    }
}

std::string CCompAccess::propReadFormatted(const std::string& format, int index) const {
    return readGrowingText(*this, [&](char* buffer, std::size_t* size) {
        return phReadValueText(m_handle, textOrNull(format), buffer, size, index);
    });
}

std::string CCompAccess::propReadValuesText(const std::string& format, const std::string& separator,
                                            std::uint32_t firstIndex, std::uint32_t lastIndex,
                                            std::uint32_t reserved) const {
    return readGrowingText(*this, [&](char* buffer, std::size_t* size) {
        return phReadValuesText(m_handle, textOrNull(format), textOrNull(separator), buffer, size, firstIndex,
                                lastIndex, reserved);
    });
}

std::size_t CCompAccess::propBinarySize(int index) const {
    const TaggedValue in = TaggedValue::ofInt(index);
    return static_cast<std::size_t>(compGetInfo(CompInfo::BinarySize, &in, 1).value.i64);
}

void CCompAccess::propReadBinary(void* destination, std::size_t size, int index) const {
    check(phReadBinary(m_handle, destination, size, index));
}

std::vector<std::uint8_t> CCompAccess::propReadBytes(int index) const {
    std::vector<std::uint8_t> bytes;
    int result = PropError::None;
    do {
        bytes.resize(propBinarySize(index));
        result = phReadBinary(m_handle, bytes.data(), bytes.size(), index);
    } while (result == PropError::InputBufferTooSmall || bytes.size() != propBinarySize(index));
    check(result);
    return bytes;
}

int CCompAccess::valCount() const {
    return compGetInfo(CompInfo::ValueCount).value.i;
}

bool CCompAccess::propHasValue(int index) const {
    const TaggedValue in = TaggedValue::ofInt(index);
    return compGetInfo(CompInfo::HasValue, &in, 1).value.i != 0;
}

int CCompAccess::propMinI() const {
    return propHasValue(ValueIndex::Min) ? propReadI(ValueIndex::Min) : std::numeric_limits<int>::min();
}

int CCompAccess::propMaxI() const {
    return propHasValue(ValueIndex::Max) ? propReadI(ValueIndex::Max) : std::numeric_limits<int>::max();
}

bool CCompAccess::propAccepts(IntValue value) const {
    ValueSlot slot{.i64 = value.value};
    const ValueArray values{ValueType::Int, 1, &slot};
    return phCheckValue(m_handle, &values, 0, WriteMode::Values, nullptr, 0) == PropError::None;
}

void CCompAccess::readPointer(void*& pointer) const {
    check(phReadPointer(m_handle, 0, 0, &pointer));
}

CCompAccess CCompAccess::writeSlot(TaggedValue value, int index) const {
    const ValueArray values{value.tag, 1, &value.value};
    return check(phWriteValues(m_handle, &values, index, WriteMode::Values, nullptr, 0));
}

CCompAccess CCompAccess::propWriteI(IntValue value, int index) const {
    return writeSlot(TaggedValue::ofInt(value.value), index);
}

CCompAccess CCompAccess::propWriteI64(std::int64_t value, int index) const {
    return writeSlot(TaggedValue::ofInt64(value), index);
}

CCompAccess CCompAccess::propWriteF(double value, int index) const {
    return writeSlot(TaggedValue::ofDouble(value), index);
}

CCompAccess CCompAccess::propWriteP(void* value, int index) const {
    return writeSlot(TaggedValue::ofPointer(value), index);
}

CCompAccess CCompAccess::propWriteS(const std::string& value, int index) const {
    return writeSlot(TaggedValue::ofText(value.c_str()), index);
}

CCompAccess CCompAccess::propWriteVal(const void* data, std::size_t size, int index) const {
    ValBuffer buffer(ValueType::String, 1);
    buffer[0].text = static_cast<const char*>(data);
    const TaggedValue byteCount = TaggedValue::ofInt64(static_cast<std::int64_t>(size));
    return propWriteVals(buffer, index, WriteMode::Binary, &byteCount, 1);
}

CCompAccess CCompAccess::propWriteIVector(const std::vector<int>& values, int firstIndex) const {
    ValBuffer buffer(ValueType::Int, values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        buffer[i].i = values[i];
    }
    return propWriteVals(buffer, firstIndex);
}

CCompAccess CCompAccess::propWriteStrings(const std::vector<std::string>& values, int firstIndex) const {
    ValBuffer buffer(ValueType::String, values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        buffer[i].text = values[i].c_str();
    }
    return propWriteVals(buffer, firstIndex);
}

CCompAccess CCompAccess::propWriteVals(const ValBuffer& buffer, int firstIndex, WriteMode mode,
                                       const TaggedValue* extras, std::size_t extraCount) const {
    const ValueArray values = buffer.array();
    return check(phWriteValues(m_handle, &values, firstIndex, mode, extras, extraCount));
}

CCompAccess CCompAccess::propAddTranslationEntry(const std::string& name, IntValue value) const {
    return check(phAddTranslation(m_handle, name.c_str(), value.value));
}

CCompAccess CCompAccess::propClearTranslationDict() const {
    return check(phClearTranslations(m_handle));
}

int CCompAccess::propTranslationDictSize() const {
    return compGetInfo(CompInfo::DictionarySize).value.i;
}

void CCompAccess::propGetTranslationDict(TranslationDict& dictionary) const {
    const CPropLibScope301 scope;
    std::vector<ValueSlot> names;
    std::vector<ValueSlot> values;
    int result = PropError::SizeMismatch;
    // Another thread may add an entry between the two calls.
    while (result == PropError::SizeMismatch) {
        names.resize(static_cast<std::size_t>(propTranslationDictSize()));
        values.resize(names.size());
        const ValueArray nameArray{ValueType::String, names.size(), names.data()};
        const ValueArray valueArray{ValueType::Int, values.size(), values.data()};
        result = phGetTranslations(m_handle, &nameArray, &valueArray);
    }
    check(result);
    dictionary.clear();
    for (std::size_t i = 0; i < names.size(); ++i) {
        dictionary.emplace_back(copyOf(names[i].text), values[i].i);
    }
}

CCompAccess CCompAccess::compLink(CCompAccess method, int reserved) const {
    return check(phLinkComponent(m_handle, method.m_handle, reserved));
}

CCompAccess CCompAccess::compAttachCallback(const CCallbackHandle& callback) const {
    return check(phAttachCallback(m_handle, callback.object()));
}

CCompAccess CCompAccess::compDetachCallback(const CCallbackHandle& callback) const {
    return check(phDetachCallback(m_handle, callback.object()));
}

CCallbackHandle::CCallbackHandle(CallbackKind kind, Handler target) {
    // A failure leaves no object, and shows when it is attached.
    const TaggedValue object = TaggedValue::ofPointer(target.object);
    phCreateCallback(kind, target.function, &object, 1, &m_object);
}

CCallbackHandle::~CCallbackHandle() {
    phDeleteCallback(m_object);
}

void forEachComponent(CCompAccess root, const ComponentFunctor& functor) {
    if (!root.compIsValid()) {
        return;
    }
    functor(root);
    if (root.isList()) {
        visitEntries(root, functor);
    }
}

}  // namespace ox
