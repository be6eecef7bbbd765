#pragma once

// The services package in one include.

#include "services/exceptions.h"
#include "services/generation_result.h"
#include "services/image_generator.h"
#include "services/openai_service.h"
#include "services/openrouter_service.h"
#include "services/prompt_parser.h"
