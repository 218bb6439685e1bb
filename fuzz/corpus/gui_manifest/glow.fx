effect Glow
