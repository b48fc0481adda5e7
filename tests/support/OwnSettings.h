// The tests choose every QUILLBAR_* setting themselves: none comes from the user.
#pragma once

// Removes every QUILLBAR_* variable from this process's environment, so that the
// tests and the children they start see the defaults unless a test sets one.
void ClearQuillbarSettings();
