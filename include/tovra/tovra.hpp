#pragma once

// Everything tovra offers, in one include.

#include <tovra/Buffer.hpp>
#include <tovra/opengl_error.hpp>
#include <tovra/shader_error.hpp>
