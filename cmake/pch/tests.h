// Precompiled for every test source: the engine's set plus the test framework.
#pragma once
#include "engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
