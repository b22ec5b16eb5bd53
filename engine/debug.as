// Debug build only: every state change traces one line.
_global.ENGINE_DEBUG = true;
