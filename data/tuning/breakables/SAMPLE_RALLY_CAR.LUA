-- Breakable parts of the sample rally car (format: docs/breakables.md). Each part names
-- nodes of the car's model: its root, the anchors a hanging part holds on by, and one
-- node per state. CollisionLocation: 0 Right, 1 Left, 2 Front, 3 Rear, 4 FrontLeft,
-- 5 FrontRight, 6 RearLeft, 7 RearRight. Type: 0 Clean, 1 Damage, 2 Break, 3 Physic.
Breakables = {
    -- A hit takes 30 between 5 and 30 km/h and 110 up to 60 km/h (210, 310, 410 above): a
    -- knock dents a bumper, a head-on hit above 30 km/h tears it off its two hinges (30 + 30
    -- of panel, then 20 a hinge).
    Bumper_Front = {
        Enable = true,
        VehicleRoot = "Bumper_Front_Root",
        VehicleAnchors = { "Bumper_Front_Anchor_Left", "Bumper_Front_Anchor_Right" },
        CollisionLocation = 2,
        RepairPriorityIndex = 0,
        States = {
            { Type = 0, ElementName = "Bumper_Front_Clean", MaxLife = 30 },
            { Type = 1, ElementName = "Bumper_Front_Damage", MaxLife = 30 },
            { Type = 3, ElementName = "Bumper_Front_Physic", MaxLife = 40, JointType = 1, Mass = 6,
              LimitPair = { -20, 20 }, ReportContact = false, AutoBreakJoint = true, Breakable = true },
        },
    },
    Bumper_Back = {
        Enable = true,
        VehicleRoot = "Bumper_Back_Root",
        VehicleAnchors = { "Bumper_Back_Anchor_Left", "Bumper_Back_Anchor_Right" },
        CollisionLocation = 3,
        RepairPriorityIndex = 1,
        States = {
            { Type = 0, ElementName = "Bumper_Back_Clean", MaxLife = 30 },
            { Type = 1, ElementName = "Bumper_Back_Damage", MaxLife = 30 },
            { Type = 3, ElementName = "Bumper_Back_Physic", MaxLife = 40, JointType = 1, Mass = 5,
              LimitPair = { -20, 20 }, ReportContact = false, AutoBreakJoint = true, Breakable = true },
        },
    },
    Bonnet = {
        Enable = true,
        VehicleRoot = "Bonnet_Root",
        VehicleAnchors = { "Bonnet_Hinge_Left", "Bonnet_Hinge_Right" },
        CollisionLocation = 2,
        RepairPriorityIndex = 2,
        States = {
            { Type = 0, ElementName = "Bonnet_Clean", MaxLife = 200 },
            { Type = 1, ElementName = "Bonnet_Damage", MaxLife = 200 },
            { Type = 2, ElementName = "Bonnet_Break", MaxLife = 200 },
        },
    },
    Door_Left = {
        Enable = true,
        VehicleRoot = "Door_Left_Root",
        VehicleAnchors = { "Door_Left_Hinge" },
        CollisionLocation = 1,
        RepairPriorityIndex = 3,
        States = {
            { Type = 0, ElementName = "Door_Left_Clean", MaxLife = 120 },
            { Type = 1, ElementName = "Door_Left_Damage", MaxLife = 120 },
            { Type = 2, ElementName = "Door_Left_Break", MaxLife = 120 },
        },
    },
    Door_Right = {
        Enable = true,
        VehicleRoot = "Door_Right_Root",
        VehicleAnchors = { "Door_Right_Hinge" },
        CollisionLocation = 0,
        RepairPriorityIndex = 3,
        States = {
            { Type = 0, ElementName = "Door_Right_Clean", MaxLife = 120 },
            { Type = 1, ElementName = "Door_Right_Damage", MaxLife = 120 },
            { Type = 2, ElementName = "Door_Right_Break", MaxLife = 120 },
        },
    },
    Mirror_Left = {
        Enable = true,
        VehicleRoot = "Mirror_Left_Root",
        VehicleAnchors = { "Mirror_Left_Anchor" },
        CollisionLocation = 1,
        RepairPriorityIndex = 6,
        States = {
            { Type = 0, ElementName = "Mirror_Left_Clean", MaxLife = 40 },
            { Type = 3, ElementName = "Mirror_Left_Physic", MaxLife = 40, JointType = 6, Mass = 0.5,
              Swing1 = { -10, 10 }, Swing2 = { -10, 10 }, Twist = { -5, 5 },
              ReportContact = false, AutoBreakJoint = false, Breakable = true, RandomizeJoint = true },
        },
    },
    Mirror_Right = {
        Enable = true,
        VehicleRoot = "Mirror_Right_Root",
        VehicleAnchors = { "Mirror_Right_Anchor" },
        CollisionLocation = 0,
        RepairPriorityIndex = 6,
        States = {
            { Type = 0, ElementName = "Mirror_Right_Clean", MaxLife = 40 },
            { Type = 3, ElementName = "Mirror_Right_Physic", MaxLife = 40, JointType = 6, Mass = 0.5,
              Swing1 = { -10, 10 }, Swing2 = { -10, 10 }, Twist = { -5, 5 },
              ReportContact = false, AutoBreakJoint = false, Breakable = true, RandomizeJoint = true },
        },
    },
    Spoiler = {
        Enable = true,
        VehicleRoot = "Spoiler_Root",
        VehicleAnchors = { "Spoiler_Anchor_Left", "Spoiler_Anchor_Right" },
        CollisionLocation = 3,
        RepairPriorityIndex = 5,
        States = {
            { Type = 0, ElementName = "Spoiler_Clean", MaxLife = 100 },
            { Type = 3, ElementName = "Spoiler_Physic", MaxLife = 100, JointType = 2, Mass = 3,
              LimitPair = { 15, 15 }, ReportContact = false, AutoBreakJoint = true, Breakable = true },
        },
    },
    -- The lamps: the car lights find their lamp meshes by these part names and go dark when
    -- a part breaks (docs/car-lights.md).
    FrontOpticsLeft = {
        Enable = true,
        VehicleRoot = "Light_Front_Left_Root",
        CollisionLocation = 4,
        RepairPriorityIndex = 4,
        States = {
            { Type = 0, ElementName = "Light_Front_Left_Clean", MaxLife = 30 },
            { Type = 2, ElementName = "Light_Front_Left_Break", MaxLife = 30 },
        },
    },
    FrontOpticsRight = {
        Enable = true,
        VehicleRoot = "Light_Front_Right_Root",
        CollisionLocation = 5,
        RepairPriorityIndex = 4,
        States = {
            { Type = 0, ElementName = "Light_Front_Right_Clean", MaxLife = 30 },
            { Type = 2, ElementName = "Light_Front_Right_Break", MaxLife = 30 },
        },
    },
    RearOpticsLeft = {
        Enable = true,
        VehicleRoot = "Light_Rear_Left_Root",
        CollisionLocation = 6,
        RepairPriorityIndex = 4,
        States = {
            { Type = 0, ElementName = "Light_Rear_Left_Clean", MaxLife = 30 },
            { Type = 2, ElementName = "Light_Rear_Left_Break", MaxLife = 30 },
        },
    },
    RearOpticsRight = {
        Enable = true,
        VehicleRoot = "Light_Rear_Right_Root",
        CollisionLocation = 7,
        RepairPriorityIndex = 4,
        States = {
            { Type = 0, ElementName = "Light_Rear_Right_Clean", MaxLife = 30 },
            { Type = 2, ElementName = "Light_Rear_Right_Break", MaxLife = 30 },
        },
    },
}
