// Placeholder until the asset store lands.
