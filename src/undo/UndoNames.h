// The fixed names of the undo file, shared by the group item and the file code.
#pragma once

namespace tarntools::undonames {

inline constexpr const wchar_t* kGroupId = L"UndoGroup"; // identifier of the group kind
inline constexpr const char* kMessageKey = "message";    // the group's one attribute
inline constexpr const char* kRootElement = "UndoList";
inline constexpr const char* kStepElement = "Undo"; // a step, or a member of a group
inline constexpr const char* kNameKey = "name";     // the kind's identifier

} // namespace tarntools::undonames
