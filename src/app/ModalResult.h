#pragma once
// The modal results the windows answer with: OK 1, Cancel 2.
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
