-- Which mechanical parts of the sample rally car each body part shields (format:
-- docs/wear-and-tear.md). StateRatio: the share (in percent) of the shield's damage that
-- reaches the linked parts, by the body part's state.
BodyworkMechaPair = {
    Bumper_Front = { ShieldMech = { "Bumper_Front" }, LinkedMech = { "Engine", "Electronics" },
                     StateRatio = { 0, 25, 50 } },
    Bumper_Back = { ShieldMech = { "Bumper_Back" }, LinkedMech = { "Suspension_B_L", "Suspension_B_R" },
                    StateRatio = { 0, 25, 50 } },
}
