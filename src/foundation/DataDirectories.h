// The module's data folders: the data root below the machine-wide documents folder, and its Logs,
// CameraFiles and GenICam folders. Each function fills a buffer of `size` bytes with a terminated
// path (no trailing separator) and returns a length as described. Any thread.
#pragma once

#include <string>

namespace ox {

// The shell folder that the registry names under "Common Documents" (machine scope) or "Personal",
// with %VARIABLE% references expanded; the documents folder of the home folder when it names none.
// 0 on failure, else the path's length plus 1.
unsigned getShellFolder(char* buffer, unsigned size, bool machineScope);

// 0 on failure or when the root does not fit (the buffer is then left as it was), else its length.
unsigned GetDataRootDirectory(char* buffer, unsigned size);

// The size that the sub-folder's path needs with its terminator; the path is copied only when that
// is not more than `size`, and the data root alone when only that fits. 0 when the data root cannot
// be found. So the folder is there only when the answer is neither 0 nor more than `size`.
unsigned GetLogsDirectory(char* buffer, unsigned size);
unsigned GetCameraFilesDirectory(char* buffer, unsigned size);
unsigned GetGenICamDirectory(char* buffer, unsigned size);

// Where the system keeps its libraries and where it is installed, each with a separator at the end.
std::string getSystemDirectory();
std::string getWindowsDirectory();

}  // namespace ox
