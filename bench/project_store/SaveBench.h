#pragma once
// The save half of the project store bench; 0 when it met its goal.
int saveBench();
