#pragma once
// Token pasting for the registration macros (unique names per line or type).
#define HL_CONCAT_INNER(a, b) a##b
#define HL_CONCAT(a, b) HL_CONCAT_INNER(a, b)
