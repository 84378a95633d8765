// Placeholder until the support classes land.
