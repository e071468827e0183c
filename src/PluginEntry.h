#pragma once

#include "SFSE/Interfaces.h"

// The plugin's entry points, the top of its code: the host's calls start everything below.

// The host's message listener: acts on the post-data-load message alone.
void HandleOnPostDataLoad(SFSE::MessagingInterface::Message* message);

extern "C" bool SFSEPlugin_Load(const SFSE::LoadInterface* loadInterface);
