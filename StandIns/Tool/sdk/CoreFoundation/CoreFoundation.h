#pragma once
/* Compiles sources written for the simulator SDK on Linux: the umbrella
   header exists so the include resolves; nothing in it is used. */
#include <stdbool.h>
#include <stdint.h>
