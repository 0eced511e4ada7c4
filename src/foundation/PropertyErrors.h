// The exceptions that stand for the result codes of the property library. CCompAccess throws them.
#pragma once

#include <string>

#include "foundation/Error.h"
#include "platform/properties/PropError.h"

namespace ox {

struct EComponent : Eox {
    using Eox::Eox;
};
struct EPropertyHandling : Eox {
    using Eox::Eox;
};
struct EProperty : EComponent {
    EProperty(const std::string& text, int code) : EComponent("EProperty: " + text, code) {}
};
struct EPropertyList : EComponent {
    EPropertyList(const std::string& text, int code) : EComponent("EPropertyList: " + text, code) {}
};
struct EMethod : EComponent {
    EMethod(const std::string& text, int code) : EComponent("EMethod: " + text, code) {}
};

struct ENotAList : CodedError<EComponent, PropError::NotAList> {
    explicit ENotAList(const std::string& name)
        : CodedError("Component " + name + " is not a list. Unable to perform list operation.") {}
};
struct ENotAProperty : CodedError<EComponent, PropError::NotAProperty> {
    explicit ENotAProperty(const std::string& name)
        : CodedError("Component " + name + " is not a property. Unable to perform property operation.") {}
};
struct ENotAMethod : CodedError<EComponent, PropError::NotAMethod> {
    explicit ENotAMethod(const std::string& name)
        : CodedError("Component " + name + " is not a method. Unable to perform function call operation.") {}
};
struct ENoReadRights : CodedError<EComponent, PropError::NoReadRights> {
    explicit ENoReadRights(const std::string& name) : CodedError("No read rights for component " + name) {}
};
struct ENoWriteRights : CodedError<EComponent, PropError::NoWriteRights> {
    ENoWriteRights(const std::string& name, const std::string& remark)
        : CodedError("No write rights for component " + name + remark) {}
};
struct ENoModifySizeRights : CodedError<EComponent, PropError::NoModifySizeRights> {
    explicit ENoModifySizeRights(const std::string& name)
        : CodedError("Component " + name + " size is fixed and therefore can't be modified") {}
};
struct EIncompatibleComponents : CodedError<EComponent, PropError::IncompatibleComponents> {
    using CodedError::CodedError;
};
struct ENoUserAllocatedMemory : CodedError<EComponent, PropError::NoUserAllocatedMemory> {
    explicit ENoUserAllocatedMemory(const std::string& name)
        : CodedError("Component " + name + " hasn't the cfUserAllocatedMemory flag set") {}
};

struct EInvalidValue : CodedError<EProperty, PropError::InvalidValue> {
    using CodedError::CodedError;
};
struct ETranslationTableCorrupted : CodedError<EProperty, PropError::TranslationTableCorrupted> {
    explicit ETranslationTableCorrupted(const std::string& name) : CodedError(name + ": Translation table corrupted") {}
};
struct EValIDOutOfBounds : CodedError<EProperty, PropError::ValIDOutOfBounds> {
    EValIDOutOfBounds(int first, int last, const std::string& name)
        : CodedError("Val ID range (" + std::to_string(first) + " - " + std::to_string(last) + ") out of bounds for " +
                     name) {}
};
struct ETranslationTableNotDefined : CodedError<EProperty, PropError::TranslationTableNotDefined> {
    explicit ETranslationTableNotDefined(const std::string& name)
        : CodedError("Translation table hasn't been defined for property " + name) {}
};
struct EInvalidValueType : CodedError<EProperty, PropError::InvalidValueType> {
    explicit EInvalidValueType(const std::string& name)
        : CodedError("Property " + name + " does not support this value type") {}
};
struct EValTooLarge : CodedError<EProperty, PropError::ValTooLarge> {
    using CodedError::CodedError;
};
struct EValTooSmall : CodedError<EProperty, PropError::ValTooSmall> {
    using CodedError::CodedError;
};

struct EComponentNotFound : CodedError<EPropertyList, PropError::ComponentNotFound> {
    EComponentNotFound(const std::string& name, const std::string& list)
        : CodedError("Component " + name + " is no member of list " + list) {}
};
struct EInvalidListID : CodedError<EPropertyList, PropError::InvalidListID> {
    EInvalidListID() : CodedError("Invalid proplist ID") {}
};
struct EComponentIDInvalid : CodedError<EPropertyList, PropError::ComponentIDInvalid> {
    EComponentIDInvalid() : CodedError("Invalid component ID") {}
};
struct EListEntryOccupied : CodedError<EPropertyList, PropError::ListEntryOccupied> {
    EListEntryOccupied() : CodedError("List entry occupied already") {}
};
struct EComponentHasOwnerAlready : CodedError<EPropertyList, PropError::ComponentHasOwnerAlready> {
    EComponentHasOwnerAlready() : CodedError("This component alread has another owner. Cannot get ownership") {}
};
struct EComponentAlreadyRegistered : CodedError<EPropertyList, PropError::ComponentAlreadyRegistered> {
    explicit EComponentAlreadyRegistered(const std::string& name)
        : CodedError("A component with the name " + name + " is already registered in this list") {}
};
struct ECantAccessData : CodedError<EPropertyList, PropError::CantAccessData> {
    explicit ECantAccessData(const std::string& name) : CodedError("Can't access data '" + name + "'") {}
};

struct EMethodPtrInvalid : CodedError<EMethod, PropError::MethodPtrInvalid> {
    explicit EMethodPtrInvalid(const std::string& name)
        : CodedError("The function pointer for Method " + name + " is invalid") {}
};
struct EInvalidParameterList : CodedError<EMethod, PropError::InvalidParameterList> {
    EInvalidParameterList() : CodedError("The functions parameter list is invalid") {}
};

struct EUnsupportedParameter : CodedError<EPropertyHandling, PropError::UnsupportedParameter> {
    EUnsupportedParameter() : CodedError("Unsupported parameter") {}
};
struct ESizeMismatch : CodedError<EPropertyHandling, PropError::SizeMismatch> {
    explicit ESizeMismatch(const std::string& name) : CodedError("size mismatch during query of values for " + name) {}
};
struct EImplementationMissing : CodedError<EPropertyHandling, PropError::ImplementationMissing> {
    EImplementationMissing() : CodedError("This feature hasn't been implemented so far") {}
};
struct EInvalidInputParameter : CodedError<EPropertyHandling, PropError::InvalidInputParameter> {
    EInvalidInputParameter() : CodedError("One or more of the input parameters are invalid ( NULL-pointers? )") {}
};
struct EInputBufferTooSmall : CodedError<EPropertyHandling, PropError::InputBufferTooSmall> {
    explicit EInputBufferTooSmall(const std::string& name)
        : CodedError("The user supplied input buffer was too small for the result while accessing component " + name) {}
};
struct EWrongParamCount : CodedError<EPropertyHandling, PropError::WrongParamCount> {
    EWrongParamCount() : CodedError("Wrong parameter count") {}
};
struct EUnsupportedOperation : CodedError<EPropertyHandling, PropError::UnsupportedOperation> {
    explicit EUnsupportedOperation(const std::string& name)
        : CodedError("The component " + name + " does not support this operation") {}
};
struct ECantSerializeData : CodedError<EPropertyHandling, PropError::CantSerializeData> {
    explicit ECantSerializeData(const std::string& name) : CodedError("No serialize rights for list '" + name + "'") {}
};
struct EInvalidFileContent : CodedError<EPropertyHandling, PropError::InvalidFileContent> {
    explicit EInvalidFileContent(const std::string& file)
        : CodedError("The file " + file + " doesn't contain valid data for this operation") {}
};

}  // namespace ox
