// The interface of liboxPropHandling.so, which owns every list, property and method of the process.
// Any thread may call at any time. Each call returns 0 or a code of PropError.h and never throws.
// The module uses it through CCompAccess; README.md holds the contract.
#pragma once

#include "platform/properties/PropTypes.h"

namespace ox {

// The last argument of most calls; any other revision is refused.
constexpr int kPhRevision = 1;

extern "C" {

// Components

int phGetCompInfo(CompHandle handle, CompInfo item, const TaggedValue* in, std::size_t inCount, TaggedValue* out,
                  std::size_t outCount, int revision = kPhRevision);
int phSetCompParam(CompHandle handle, CompParam parameter, const TaggedValue* values, std::size_t count,
                   int revision = kPhRevision);
// Searches below the list, nearest first, through at most `maxDepth` sub-lists (-1: any number).
int phFindComponent(CompHandle* found, CompHandle list, const char* name, int reserved, int maxDepth,
                    int revision = kPhRevision);

// Lists. A new list belongs to its creator until it is attached.

int phCreateList(ListId* created, const char* name, int sizeHint, std::uint32_t flags, int revision = kPhRevision);
// An independent copy. A null name keeps the source's.
int phCreateFromSource(ListId* created, ListId source, const char* name, int revision = kPhRevision);
// A derived list, which follows its source wherever it has not been changed itself.
int phCopyComponent(ListId* created, ListId source, const char* name, int revision = kPhRevision);
// In this and the next three, `handle` brings the wanted index and takes the new handle.
int phAttachList(ListId parent, ListId list, CompHandle* handle, int revision = kPhRevision);
int phCreateProperty(ListId list, const char* name, ValueType type, std::size_t valueCount, std::uint32_t flags,
                     const char* format, CompHandle* handle, int revision = kPhRevision);
// The name ends in '@' and the signature: the result's letter, then the arguments' ("Wait@iii").
int phCreateMethod(ListId list, const char* name, PropFunction function, const TaggedValue* userValues,
                   std::size_t userCount, std::uint32_t flags, CompHandle* handle, int revision = kPhRevision);
// Makes a new list of a stored one, such as a hand-written XML file.
int phCreateEntry116(ListId list, CompHandle* handle, const char* name, std::uint32_t storageFlags, std::uint32_t scope,
                     int revision = kPhRevision);
int phDeleteList(ListId list, int revision = kPhRevision);
int phDeleteComponent(CompHandle handle, int revision = kPhRevision);

// Values

int phReadValues(CompHandle handle, const ValueArray* values, int firstIndex, int revision = kPhRevision);
// The owner's write. WriteMode::Binary takes one extra value for each data pointer: its byte count.
int phWriteValues(CompHandle handle, const ValueArray* values, int firstIndex, WriteMode mode,
                  const TaggedValue* extras, std::size_t extraCount, int revision = kPhRevision);
// An application's write: it also obeys the flags, the dictionary and the validation callbacks.
int phWriteValuesAsApplication(CompHandle handle, const ValueArray* values, int firstIndex, WriteMode mode,
                               const TaggedValue* extras, std::size_t extraCount, int revision = kPhRevision);
// What an application's write would answer.
int phCheckValue(CompHandle handle, const ValueArray* values, int firstIndex, WriteMode mode, const TaggedValue* extras,
                 std::size_t extraCount, int revision = kPhRevision);
int phReadBinary(CompHandle handle, void* destination, std::size_t size, int index, int revision = kPhRevision);
// `size` brings the size of the buffer and takes the size needed, terminator included. Without a
// format, a value reads as its dictionary name or through the property's display format.
int phReadValueText(CompHandle handle, const char* format, char* buffer, std::size_t* size, int index,
                    int revision = kPhRevision);
int phReadValuesText(CompHandle handle, const char* format, const char* separator, char* buffer, std::size_t* size,
                     std::uint32_t firstIndex, std::uint32_t lastIndex, std::uint32_t reserved,
                     int revision = kPhRevision);

// Dictionaries of integer properties

int phAddTranslation(CompHandle handle, const char* name, std::int64_t value, int revision = kPhRevision);
int phClearTranslations(CompHandle handle, int revision = kPhRevision);
// Both arrays must have as many slots as the dictionary has entries.
int phGetTranslations(CompHandle handle, const ValueArray* names, const ValueArray* values, int revision = kPhRevision);

// Methods, change handlers and callbacks

// `result` may be null. Parameters beyond the signature are passed on unchecked.
int phCallMethod(CompHandle method, TaggedValue* parameters, std::size_t count, TaggedValue* result,
                 int revision = kPhRevision);
// The pointer in one of a method's user values.
int phReadPointer(CompHandle method, int userValueIndex, int reserved, void** pointer, int revision = kPhRevision);
int phLinkComponent(CompHandle handle, CompHandle method, int reserved, int revision = kPhRevision);
int phCreateCallback(CallbackKind kind, PropFunction function, const TaggedValue* userValues, std::size_t userCount,
                     PropCallback** created, int revision = kPhRevision);
int phDeleteCallback(PropCallback* callback, int revision = kPhRevision);
int phAttachCallback(CompHandle handle, PropCallback* callback, int revision = kPhRevision);
int phDetachCallback(CompHandle handle, PropCallback* callback, int revision = kPhRevision);

// Storage

int phSaveList(ListId list, const char* name, std::uint32_t storageFlags, std::uint32_t scope,
               int revision = kPhRevision);
int phLoadList(ListId list, const char* name, std::uint32_t storageFlags, std::uint32_t scope,
               int revision = kPhRevision);
// 0 when something is stored under the name, else PropError::CantAccessData.
int phCheckStoredSetting(const char* name, std::uint32_t storageFlags, std::uint32_t scope, int revision = kPhRevision);
int phDeleteStoredSetting(const char* name, std::uint32_t storageFlags, std::uint32_t scope,
                          int revision = kPhRevision);

// Scopes. Both kinds nest, and end on the thread that began them.

// Texts that this thread gets by pointer stay valid until its outermost scope ends.
int phScopeBegin(int reserved);
int phScopeEnd();
// Excludes the list scopes of other threads, and nothing else. A negative time-out waits without
// limit; after a time-out (PropError::CantAccessData) there is no scope to end.
int phListScopeBegin(int timeout_ms);
int phListScopeEnd();

}  // extern "C"

}  // namespace ox
