#pragma once
// The sign's pace, in milliseconds: the engine ticks every kTickMs; its
// moving text pauses kPassPauseMs before each pass over its text and
// kColumnStepMs after each column step.
inline constexpr int kTickMs = 100;
inline constexpr int kPassPauseMs = 100;
inline constexpr int kColumnStepMs = 25;
