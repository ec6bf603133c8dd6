#pragma once
// The large-project edit of the project store bench; 0 when it met its goals.
int largeEditBench();
