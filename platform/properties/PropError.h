// The result codes of the property library. Its calls return 0 or one of these.
#pragma once

namespace ox::PropError {

enum : int {
    None = 0,
    NotAList = -2000,
    NotAProperty = -2001,
    NotAMethod = -2002,
    NoReadRights = -2003,
    NoWriteRights = -2004,
    NoModifySizeRights = -2005,
    IncompatibleComponents = -2006,
    NoUserAllocatedMemory = -2007,
    UnsupportedParameter = -2008,
    SizeMismatch = -2009,
    ImplementationMissing = -2010,
    InvalidValue = -2012,
    TranslationTableCorrupted = -2013,
    ValIDOutOfBounds = -2014,
    TranslationTableNotDefined = -2015,
    InvalidValueType = -2016,
    ValTooLarge = -2017,
    ValTooSmall = -2018,
    ComponentNotFound = -2019,
    InvalidListID = -2020,
    ComponentIDInvalid = -2021,
    ListEntryOccupied = -2022,
    ComponentHasOwnerAlready = -2023,
    ComponentAlreadyRegistered = -2024,
    CantAccessData = -2025,
    MethodPtrInvalid = -2026,
    InvalidParameterList = -2027,
    InvalidInputParameter = -2029,
    InputBufferTooSmall = -2031,
    WrongParamCount = -2032,
    UnsupportedOperation = -2033,
    CantSerializeData = -2034,
    InvalidFileContent = -2035,
    ValidationFailed = -2038,  // for validation callbacks to return; the library only passes it on
};

}  // namespace ox::PropError
