// Shared state definitions follow.
