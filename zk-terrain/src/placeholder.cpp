// Placeholder until the terrain library lands.
