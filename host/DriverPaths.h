// Where a driver instance keeps what a host reaches: paths below its driver list, as the module publishes them.
#pragma once

namespace oxsphere::DriverPath {

constexpr const char* BaseSetting = "ImagingSubsystem/Setting/Base";
constexpr const char* Requests = "ImagingSubsystem/Requests";
constexpr const char* RequestCount = "System/RequestCount";
constexpr const char* RequestSingle = "Methods/ImageRequestSingle@ii";
constexpr const char* RequestWaitFor = "Methods/ImageRequestWaitFor@iii";
constexpr const char* RequestUnlock = "Methods/ImageRequestUnlock@ii";
constexpr const char* RequestReset = "Methods/ImageRequestReset@iii";
constexpr const char* RequestConfigure = "Methods/ImageRequestConfigure@ii";
constexpr const char* SaveSettings = "Methods/SaveSettings@isii";
constexpr const char* LoadSettings = "Methods/LoadSettings@isii";

}  // namespace oxsphere::DriverPath
