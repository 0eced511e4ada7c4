#include "foundation/PropertyErrors.h"

#include "foundation/PropertyScopes.h"

namespace ox {
namespace {

// These two never throw: a component that has gone must not hide the error that is being reported.
std::string nameOf(CompHandle handle) {
    const CPropLibScope301 scope;
    TaggedValue name;
    return phGetCompInfo(handle, CompInfo::Name, nullptr, 0, &name, 1) == PropError::None ? name.value.text : "";
}

CompHandle ownerOf(CompHandle handle) {
    TaggedValue owner;
    return phGetCompInfo(handle, CompInfo::Owner, nullptr, 0, &owner, 1) == PropError::None ? owner.handle()
                                                                                            : kInvalidHandle;
}

// Throws the one of `Errors` that has the code, if any.
template <class... Errors, class... Args>
void throwMatching(int code, const Args&... args) {
    ((code == Errors::kCode ? throw Errors(args...) : void()), ...);
}

}  // namespace

void CCompAccess::throwException(int code, const std::string& context) const {
    const std::string name = nameOf(m_handle);
    throwMatching<EUnsupportedParameter, EImplementationMissing, EInvalidListID, EComponentIDInvalid,
                  EListEntryOccupied, EComponentHasOwnerAlready, EInvalidParameterList, EInvalidInputParameter,
                  EWrongParamCount>(code);
    throwMatching<ENotAList, ENotAProperty, ENotAMethod, ENoReadRights, ENoModifySizeRights, ENoUserAllocatedMemory,
                  ESizeMismatch, EInvalidValue, ETranslationTableCorrupted, ETranslationTableNotDefined,
                  EInvalidValueType, EValTooLarge, EValTooSmall, EMethodPtrInvalid, EInputBufferTooSmall,
                  EUnsupportedOperation, ECantSerializeData>(code, name);
    throwMatching<EIncompatibleComponents, EComponentAlreadyRegistered, ECantAccessData, EInvalidFileContent>(code,
                                                                                                              context);
    throwMatching<ENoWriteRights>(code, name, "");
    throwMatching<EValIDOutOfBounds>(code, -1, -1, name);
    throwMatching<EComponentNotFound>(code, context, nameOf(ownerOf(m_handle)));
    throw Eox("unknown errorCode occurred during processing of component " + name, code);
}

}  // namespace ox
