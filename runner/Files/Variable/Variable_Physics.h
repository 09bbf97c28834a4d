// Variable_Physics: the phy_* builtin variables, which read and move an instance's physics body.
#pragma once

// Registers the phy_* variables (settable ones first, in the fixed order of the variable table).
void Variable_AddPhysicsBuiltins();
