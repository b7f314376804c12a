#pragma once

// Resource ids, shared by brondel.rc and the window code.
#define IDI_BRONDEL 1
#define IDI_GAMEPAD 2

// Control ids: 100 + the control's place in the control table.
#define IDC_FIRST_CONTROL 100
