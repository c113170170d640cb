#pragma once

// Everything tovra offers, in one include.

#include <tovra/Buffer.hpp>
#include <tovra/Camera.hpp>
#include <tovra/DebugMessage.hpp>
#include <tovra/DebugOutput.hpp>
#include <tovra/Diagnostic.hpp>
#include <tovra/DynamicBuffer.hpp>
#include <tovra/EditMode.hpp>
#include <tovra/ElementBuffer.hpp>
#include <tovra/FloatTextureBuffer.hpp>
#include <tovra/FrameBuffer.hpp>
#include <tovra/HeadlessContext.hpp>
#include <tovra/OwnerContext.hpp>
#include <tovra/Program.hpp>
#include <tovra/Source.hpp>
#include <tovra/Target.hpp>
#include <tovra/Texture.hpp>
#include <tovra/TextureBuffer.hpp>
#include <tovra/Transformable.hpp>
#include <tovra/UniformBuffer.hpp>
#include <tovra/VertexArray.hpp>
#include <tovra/VerticeBuffer.hpp>
#include <tovra/View.hpp>
#include <tovra/Walkaround.hpp>
#include <tovra/debug_error.hpp>
#include <tovra/framebuffer_error.hpp>
#include <tovra/layout.hpp>
#include <tovra/opengl_error.hpp>
#include <tovra/shader_error.hpp>
#include <tovra/source_location.hpp>
